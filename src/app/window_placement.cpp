// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/window_placement.h"

#include "records/failure.h"
#include "services/logging.h"
#include "services/preferences.h"

#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace {

const QString geometryKey = QStringLiteral("window_geometry");
const QString maximizedKey = QStringLiteral("window_maximized");
// The tablet layout's size in the screenshots, and a margin left around a window on a smaller screen.
constexpr QSize desktopSize(1280, 800);
constexpr double screenShare = 0.9;

QString toText(const QRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRect fromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

} // namespace

WindowPlacement::WindowPlacement(Preferences& preferences, QScreen* screen)
    : m_preferences(preferences)
    , m_available(screen ? screen->availableGeometry() : QRect())
{
    const QRect stored = fromText(m_preferences.getString(geometryKey).value_or(QString()));
    const QRect placed = stored.isValid() ? restored(stored, m_available) : QRect();
    m_normal = placed.isValid() ? placed : firstRun(m_available);
    m_maximized = m_preferences.getBool(maximizedKey).value_or(false);
}

WindowPlacement::~WindowPlacement()
{
    if (m_window)
        store();
}

QVariantMap WindowPlacement::initialProperties() const
{
    const QRect opening = m_maximized && m_available.isValid() ? m_available : m_normal;
    return {{QStringLiteral("x"), opening.x()},
            {QStringLiteral("y"), opening.y()},
            {QStringLiteral("width"), opening.width()},
            {QStringLiteral("height"), opening.height()}};
}

void WindowPlacement::place(QWindow& window)
{
    m_window = &window;
    window.setGeometry(m_normal);
    if (m_maximized)
        window.setWindowStates(Qt::WindowMaximized);
    for (auto signal :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&window, signal, this, &WindowPlacement::noteNormalGeometry);
}

QRect WindowPlacement::firstRun(const QRect& available)
{
    if (!available.isValid())
        return QRect(QPoint(0, 0), desktopSize);
    const QSize size(std::min(desktopSize.width(), int(available.width() * screenShare)),
                     std::min(desktopSize.height(), int(available.height() * screenShare)));
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(available.center());
    return rect;
}

QRect WindowPlacement::restored(const QRect& stored, const QRect& available)
{
    if (stored.width() < 200 || stored.height() < 200)
        return {};
    // A screen that is gone, or smaller now, would leave the window out of reach.
    if (available.isValid() && !available.contains(stored.center()))
        return {};
    return stored;
}

void WindowPlacement::noteNormalGeometry()
{
    if (m_window && m_window->windowStates() == Qt::WindowNoState)
        m_normal = m_window->geometry();
}

void WindowPlacement::store()
{
    try {
        m_preferences.setString(geometryKey, toText(m_normal));
        m_preferences.setBool(maximizedKey, m_window->windowStates().testFlag(Qt::WindowMaximized));
    } catch (const Failure& failure) {
        qCWarning(lcDesktop).noquote() << "could not keep the window's place:" << failure.detail();
    }
}
