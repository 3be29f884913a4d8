// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/icon_provider.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
constexpr int defaultIconSize = 24;
}

IconProvider::IconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = id.left(slash);
    const QString colorText = slash < 0 ? QString() : id.mid(slash + 1);
    QColor color = QColor::fromString(colorText);
    if (!color.isValid())
        color = QColor::fromString(QLatin1Char('#') + colorText);

    const QSize target(requestedSize.width() > 0 ? requestedSize.width() : defaultIconSize,
                       requestedSize.height() > 0 ? requestedSize.height() : defaultIconSize);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Names come from the screens, never from outside; anything but a bare file name draws nothing.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))) {
        QSvgRenderer renderer(QStringLiteral(":/Quillora/qml/icons/%1.svg").arg(name));
        if (renderer.isValid()) {
            QPainter painter(&image);
            renderer.render(&painter);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color.isValid() ? color : QColor(Qt::black));
        }
    }
    if (size)
        *size = target;
    return image;
}
