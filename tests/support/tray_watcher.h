// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// A stand-in for the desktop's org.kde.StatusNotifierWatcher on a test bus: it keeps the items
// registered with it and says whether a tray (a host) is there to show them.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    // Takes the watcher's name on `bus`; `withHost`: whether a tray shows what registers.
    TrayWatcher(QDBusConnection bus, bool withHost);
    ~TrayWatcher() override;

    bool registered() const { return m_registered; }
    QStringList registeredItems() const { return m_items; }
    bool hostRegistered() const { return m_host; }
    int protocolVersion() const { return 0; }
    // The tray goes away or comes back, as a panel that crashes and restarts.
    void setHost(bool present);

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QDBusConnection m_bus;
    QStringList m_items;
    bool m_host;
    bool m_registered = false;
};
