// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A platform without desktop services of its own yet: one instance is not enforced, there are no media
// controls and no tray icon, and suspend is not held off.
#include "platform/desktop.h"

namespace {

class AnyInstance : public InstanceGuard {
public:
    bool claim(const QStringList&) override { return true; }
};

class NoInhibitor : public SleepInhibitor {
public:
    void setHeld(bool) override {}
};

} // namespace

namespace platform {

std::unique_ptr<InstanceGuard> instanceGuard(std::function<void(const QStringList&)>)
{
    return std::make_unique<AnyInstance>();
}

std::unique_ptr<QObject> mediaControls(Player&, AudioPlayerService&, SettingsNotifier&, CoverCache&,
                                       WindowActions, std::function<void(const QStringList&)>)
{
    return nullptr;
}

std::unique_ptr<TrayIcon> trayIcon(Player&, WindowActions)
{
    return nullptr;
}

std::unique_ptr<SleepInhibitor> sleepInhibitor(std::function<void()>)
{
    return std::make_unique<NoInhibitor>();
}

} // namespace platform
