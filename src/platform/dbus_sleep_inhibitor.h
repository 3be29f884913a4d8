// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>

// Keeps the computer awake through the desktop portal's Inhibit on the session bus where it runs, else
// through logind's Inhibit("sleep") on the system bus, else not at all, which `unavailable` hears once.
// Requests are asynchronous: a release asked for while a hold is still on its way drops that hold as
// soon as it arrives.
class DBusSleepInhibitor : public QObject, public SleepInhibitor {
    Q_OBJECT

public:
    DBusSleepInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus,
                       std::function<void()> unavailable = {}, QObject* parent = nullptr);
    ~DBusSleepInhibitor() override;

    void setHeld(bool held) override;

private:
    enum class Route { Portal, Logind, None };

    void request();
    void askPortal();
    void askLogind();
    void release();

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    std::function<void()> m_unavailable;
    Route m_route = Route::Portal;
    bool m_wanted = false;
    bool m_asking = false;
    // What holds the inhibition: the portal's request handle, or logind's file descriptor.
    QString m_portalHandle;
    QDBusUnixFileDescriptor m_logindLock;
};
