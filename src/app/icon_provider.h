// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QQuickImageProvider>

// The bundled icons, tinted: "image://icon/NAME/COLOR" draws icons/NAME.svg at the requested size in
// COLOR (a colour name or hex digits without the "#", as "9e9ea8" or "80ffffff"). Qt Quick Controls
// tint their own icons; this serves the icons drawn outside a control.
class IconProvider : public QQuickImageProvider {
public:
    IconProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
