// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/dbus_instance_guard.h"

#include "services/logging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace {

QString objectPath()
{
    // "org.quillora.Quillora" → "/org/quillora/Quillora", as the freedesktop Application wants.
    return QLatin1Char('/') + QString::fromLatin1(applicationId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

DBusInstanceGuard::DBusInstanceGuard(QDBusConnection bus, std::function<void(const QStringList&)> opened,
                                     QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_opened(std::move(opened))
{}

DBusInstanceGuard::~DBusInstanceGuard()
{
    if (m_owner) {
        m_bus.unregisterObject(objectPath());
        m_bus.unregisterService(QString::fromLatin1(applicationId));
    }
}

bool DBusInstanceGuard::claim(const QStringList& paths)
{
    // Without a session bus there is no way to find another instance.
    if (!m_bus.isConnected())
        return true;
    const QString name = QString::fromLatin1(applicationId);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
        m_bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        new ApplicationAdaptor(this);
        m_bus.registerObject(objectPath(), this);
        m_owner = true;
        return true;
    }
    if (!registered.isValid()) {
        qCWarning(lcDesktop).noquote()
            << "could not look for a running instance:" << registered.error().message();
        return true;
    }

    // Another instance runs: it gets the paths, as addresses that do not depend on this folder.
    QVariantMap platformData;
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty())
        platformData.insert(QStringLiteral("desktop-startup-id"), QString::fromUtf8(startupId));
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        platformData.insert(QStringLiteral("activation-token"), QString::fromUtf8(token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, objectPath(), QStringLiteral("org.freedesktop.Application"),
                                       paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!paths.isEmpty()) {
        QStringList uris;
        for (const QString& path : paths)
            uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
        call << uris;
    }
    call << platformData;
    const QDBusMessage reply = m_bus.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcDesktop).noquote() << "the running instance did not answer:" << reply.errorMessage();
    return false;
}

ApplicationAdaptor::ApplicationAdaptor(DBusInstanceGuard* guard)
    : QDBusAbstractAdaptor(guard)
    , m_guard(guard)
{}

void ApplicationAdaptor::Activate(const QVariantMap&)
{
    m_guard->opened({});
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap&)
{
    QStringList paths;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    m_guard->opened(paths);
}

void ApplicationAdaptor::ActivateAction(const QString&, const QVariantList&, const QVariantMap&)
{
    m_guard->opened({});
}
