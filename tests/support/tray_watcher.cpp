// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray_watcher.h"

// Exports itself on the given bus and claims the watcher's name; afterwards setHost() and
// RegisterStatusNotifierItem() change the state behind the exported properties and announce it
// with signals.
TrayWatcher::TrayWatcher(QDBusConnection bus, bool withHost)
    : m_bus(std::move(bus))
    , m_host(withHost)
{
    // The object is exported before the name is claimed, so a client that sees the name appear can
    // call it at once. m_registered needs both to succeed.
    m_registered = m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                            QDBusConnection::ExportAllProperties) &&
                   m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

TrayWatcher::~TrayWatcher()
{
    m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void TrayWatcher::setHost(bool present)
{
    m_host = present;
    if (present)
        emit StatusNotifierHostRegistered();
    else
        emit StatusNotifierHostUnregistered();
}

void TrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // An item that registers again is listed once but still announced.
    if (!m_items.contains(service))
        m_items.append(service);
    emit StatusNotifierItemRegistered(service);
}
