// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Linux desktop, spoken to over the session bus, and logind over the system bus.
#include "platform/dbus_instance_guard.h"
#include "platform/dbus_sleep_inhibitor.h"
#include "platform/desktop.h"
#include "platform/mpris.h"
#include "platform/status_notifier_item.h"

namespace platform {

std::unique_ptr<InstanceGuard> instanceGuard(std::function<void(const QStringList&)> opened)
{
    return std::make_unique<DBusInstanceGuard>(QDBusConnection::sessionBus(), std::move(opened));
}

std::unique_ptr<QObject> mediaControls(Player& player, AudioPlayerService& playback,
                                       SettingsNotifier& settings, CoverCache& covers, WindowActions window,
                                       std::function<void(const QStringList&)> open)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::make_unique<Mpris>(bus, player, playback, settings, covers, std::move(window),
                                   std::move(open));
}

std::unique_ptr<TrayIcon> trayIcon(Player& player, WindowActions window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::make_unique<StatusNotifierItem>(bus, player, std::move(window));
}

std::unique_ptr<SleepInhibitor> sleepInhibitor(std::function<void()> unavailable)
{
    return std::make_unique<DBusSleepInhibitor>(QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
                                                std::move(unavailable));
}

} // namespace platform
