// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

// One instance per session bus: the first launch owns the app's bus name and answers the freedesktop
// Application interface; a later launch calls Open (with its paths) or Activate on it and ends.
class DBusInstanceGuard : public QObject, public InstanceGuard {
    Q_OBJECT

public:
    DBusInstanceGuard(QDBusConnection bus, std::function<void(const QStringList&)> opened,
                      QObject* parent = nullptr);
    ~DBusInstanceGuard() override;

    bool claim(const QStringList& paths) override;

    void opened(const QStringList& paths) const { m_opened(paths); }

private:
    QDBusConnection m_bus;
    std::function<void(const QStringList&)> m_opened;
    bool m_owner = false;
};

// org.freedesktop.Application, as the running instance answers it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(DBusInstanceGuard* guard);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);

private:
    DBusInstanceGuard* m_guard;
};
