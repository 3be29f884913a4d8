// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AudioPlayerService;
class CoverCache;
class Player;
class SettingsNotifier;

// The desktop the app runs on: its media controls, its power management and its launcher. Each
// platform gives its own implementations; where it has none, the ones here do nothing.

// The reverse-DNS name of the app: its desktop entry, metainfo and bus names.
inline constexpr char applicationId[] = "org.quillora.Quillora";

// What the desktop may ask of the app's window.
struct WindowActions {
    std::function<void()> raise;
    std::function<void()> quit;
};

// Keeps the computer from suspending while it is held.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    virtual void setHeld(bool held) = 0;
};

// The app's icon in the desktop's tray (its status area), with a menu to show the window, pause or
// resume, and quit.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether a tray shows the icon now, so that a hidden window can be brought back through it.
    virtual bool shown() const = 0;

signals:
    void shownChanged();
};

// Keeps to one running instance of the app.
class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;
    // Whether this process is the one instance; when another one runs, `paths` go to it, it shows
    // its window, and this process should end.
    virtual bool claim(const QStringList& paths) = 0;
};

namespace platform {

// `opened` receives what later launches hand over: absolute paths, possibly none (show the window).
std::unique_ptr<InstanceGuard> instanceGuard(std::function<void(const QStringList&)> opened);

// The desktop's media controls (media keys, the shell's player, the lock screen) showing and driving
// `player`, its volume the user's volume `settings`, its covers copied out of `covers`; `open` plays
// what the desktop hands over.
std::unique_ptr<QObject> mediaControls(Player& player, AudioPlayerService& playback,
                                       SettingsNotifier& settings, CoverCache& covers, WindowActions window,
                                       std::function<void(const QStringList&)> open);

// The tray icon of `player`; `window` shows the window and quits. Null where the desktop has no tray.
std::unique_ptr<TrayIcon> trayIcon(Player& player, WindowActions window);

// `unavailable` hears, once, that the computer cannot be kept awake while a book plays.
std::unique_ptr<SleepInhibitor> sleepInhibitor(std::function<void()> unavailable);

} // namespace platform
