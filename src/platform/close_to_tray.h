// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class Player;
class QWindow;
class SettingsNotifier;
class TrayIcon;

// Brings the window to the front: out of the taskbar if it was minimised, out of the tray if it was
// hidden there.
void raiseWindow(QWindow* window);

// Closing the window while a book plays hides it and the book plays on, when the user wants that
// ("Seguir escuchando al cerrar la ventana") and a tray shows the icon to come back by; otherwise the
// window closes and the app ends as usual. Should the tray go away while the window is hidden, the
// window comes back, since nothing else would bring it.
class CloseToTray : public QObject {
    Q_OBJECT

public:
    CloseToTray(QWindow& window, Player& player, SettingsNotifier& settings, TrayIcon& tray,
                QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keepsPlaying() const;

    QWindow& m_window;
    Player& m_player;
    SettingsNotifier& m_settings;
    TrayIcon& m_tray;
    bool m_quitting = false;
};
