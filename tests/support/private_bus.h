// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariant>

// A D-Bus session bus of the test's own: a dbus-daemon started for it and ended with it, so desktop
// integration is tested as a desktop would see it without touching the user's session.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not start.
    QString address() const { return m_address; }
    // A new connection to the bus, under the connection name `name` (unique within the process).
    QDBusConnection connect(const QString& name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// Calls `method` and waits for the answer, keeping the event loop running so that a service in this
// same process can answer it.
QDBusMessage callAndWait(QDBusConnection& bus, const QString& service, const QString& path,
                         const QString& interface, const QString& method, const QVariantList& arguments = {});

// A property of `interface`, as a client reads it through org.freedesktop.DBus.Properties; a map
// (a{sv}) comes back as a QVariantMap. Invalid when the read failed.
QVariant readProperty(QDBusConnection& bus, const QString& service, const QString& path,
                      const QString& interface, const QString& name);

// Sets a property through org.freedesktop.DBus.Properties; whether the bus accepted it.
bool writeProperty(QDBusConnection& bus, const QString& service, const QString& path,
                   const QString& interface, const QString& name, const QVariant& value);
