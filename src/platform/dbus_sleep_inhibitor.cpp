// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/dbus_sleep_inhibitor.h"

#include "services/logging.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// Why, as the desktop shows it among what keeps the computer awake.
QString reason()
{
    return QCoreApplication::translate("SleepInhibitor", "Reproduciendo un audiolibro");
}
// The portal's Inhibit flag for suspending.
constexpr uint suspendFlag = 4;

} // namespace

DBusSleepInhibitor::DBusSleepInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus,
                                       std::function<void()> unavailable, QObject* parent)
    : QObject(parent)
    , m_sessionBus(std::move(sessionBus))
    , m_systemBus(std::move(systemBus))
    , m_unavailable(std::move(unavailable))
{}

DBusSleepInhibitor::~DBusSleepInhibitor()
{
    m_wanted = false;
    release();
}

void DBusSleepInhibitor::setHeld(bool held)
{
    if (held == m_wanted)
        return;
    m_wanted = held;
    if (held)
        request();
    else
        release();
}

void DBusSleepInhibitor::request()
{
    if (m_asking || !m_portalHandle.isEmpty() || m_logindLock.isValid())
        return;
    switch (m_route) {
    case Route::Portal:
        askPortal();
        break;
    case Route::Logind:
        askLogind();
        break;
    case Route::None:
        break;
    }
}

void DBusSleepInhibitor::askPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    call << QString() << suspendFlag << QVariantMap{{QStringLiteral("reason"), reason()}};
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcDesktop).noquote() << "no portal inhibitor:" << reply.error().message();
            m_route = Route::Logind;
        } else {
            m_portalHandle = reply.value().path();
        }
        if (m_wanted)
            request();
        else
            release();
    });
}

void DBusSleepInhibitor::askLogind()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quillora") << reason() << QStringLiteral("block");
    m_asking = true;
    // logind lives on the system bus, never on the session's.
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcDesktop).noquote()
                << "no logind inhibitor, suspend stays allowed:" << reply.error().message();
            m_route = Route::None;
            if (m_unavailable)
                m_unavailable();
        } else {
            m_logindLock = reply.value();
        }
        if (!m_wanted)
            release();
    });
}

void DBusSleepInhibitor::release()
{
    // A request on its way is released when its answer comes.
    if (!m_portalHandle.isEmpty()) {
        m_sessionBus.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), m_portalHandle,
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
        m_portalHandle.clear();
    }
    // logind lets go once the last copy of the descriptor is closed.
    m_logindLock = QDBusUnixFileDescriptor();
}
