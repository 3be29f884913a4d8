// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/close_to_tray.h"

#include "app/player.h"
#include "app/settings_notifier.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

void raiseWindow(QWindow* window)
{
    if (!window)
        return;
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

CloseToTray::CloseToTray(QWindow& window, Player& player, SettingsNotifier& settings, TrayIcon& tray,
                         QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_player(player)
    , m_settings(settings)
    , m_tray(tray)
{
    m_window.installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
    connect(&m_tray, &TrayIcon::shownChanged, this, [this] {
        if (!m_tray.shown() && !m_window.isVisible())
            raiseWindow(&m_window);
    });
}

bool CloseToTray::keepsPlaying() const
{
    return !m_quitting && m_player.playing() && m_settings.keepPlayingOnClose() && m_tray.shown();
}

bool CloseToTray::eventFilter(QObject* watched, QEvent* event)
{
    // Quitting ("Salir", the desktop's Quit, the end of the session) closes the windows first: those
    // closes end the app.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        m_quitting = true;
    if (watched == &m_window && event->type() == QEvent::Close && keepsPlaying()) {
        // Refused, so the window stays and the app does not end with its last window.
        event->ignore();
        m_window.hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
