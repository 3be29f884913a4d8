// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The suspend inhibitor, held exactly while the book plays, against stand-ins for the desktop portal
// on a private session bus and logind on a private system bus.
#include "app/app_root.h"
#include "generated_audio.h"
#include "platform/dbus_sleep_inhibitor.h"
#include "platform/sleep_guard.h"
#include "private_bus.h"
#include "scripted_engine.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <poll.h>
#include <unistd.h>

// A stand-in that grants inhibitions and knows how many are held.
class InhibitorStandIn : public QObject {
    Q_OBJECT

public:
    virtual int held() const = 0;
    int granted = 0;
};

// The desktop portal: each Inhibit gives a request handle, held until Close is called on it.
class PortalStandIn : public InhibitorStandIn {
    Q_OBJECT

public:
    explicit PortalStandIn(QDBusConnection bus);
    int held() const override { return m_open.size(); }
    QDBusObjectPath inhibit(uint flags);
    void close(const QString& handle) { m_open.remove(handle); }
    QList<uint> flags;

private:
    QDBusConnection m_bus;
    QSet<QString> m_open;
};

class PortalInhibitAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit PortalInhibitAdaptor(PortalStandIn* portal)
        : QDBusAbstractAdaptor(portal)
        , m_portal(portal)
    {}

public slots:
    QDBusObjectPath Inhibit(const QString&, uint flags, const QVariantMap&)
    {
        return m_portal->inhibit(flags);
    }

private:
    PortalStandIn* m_portal;
};

// One request handle.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    PortalRequest(PortalStandIn* portal, QString handle)
        : QObject(portal)
        , portal(portal)
        , handle(std::move(handle))
    {}
    PortalStandIn* portal;
    QString handle;
};

class PortalRequestAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit PortalRequestAdaptor(PortalRequest* request)
        : QDBusAbstractAdaptor(request)
        , m_request(request)
    {}

public slots:
    void Close() { m_request->portal->close(m_request->handle); }

private:
    PortalRequest* m_request;
};

PortalStandIn::PortalStandIn(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    new PortalInhibitAdaptor(this);
    m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this);
    m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusObjectPath PortalStandIn::inhibit(uint flag)
{
    flags.append(flag);
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t%1").arg(++granted);
    auto* request = new PortalRequest(this, handle);
    new PortalRequestAdaptor(request);
    m_bus.registerObject(handle, request);
    m_open.insert(handle);
    return QDBusObjectPath(handle);
}

// logind: each Inhibit gives a file descriptor, held until every copy of it is closed. The stand-in
// keeps the reading end of a pipe per grant; end of file there means released.
class LogindStandIn : public InhibitorStandIn {
    Q_OBJECT

public:
    explicit LogindStandIn(QDBusConnection bus);
    ~LogindStandIn() override
    {
        for (int fd : std::as_const(m_readEnds))
            ::close(fd);
    }
    int held() const override
    {
        int count = 0;
        for (int fd : m_readEnds) {
            pollfd check{fd, POLLIN, 0};
            if (::poll(&check, 1, 0) == 0)
                ++count; // nothing to read, not even the end: a writer still holds it
        }
        return count;
    }
    QDBusUnixFileDescriptor inhibit(const QString& what, const QString& mode)
    {
        whats.append(what + QLatin1Char(':') + mode);
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        m_readEnds.append(ends[0]);
        ++granted;
        QDBusUnixFileDescriptor given(ends[1]); // a copy of its own
        ::close(ends[1]);
        return given;
    }
    QStringList whats;

private:
    QDBusConnection m_bus;
    QList<int> m_readEnds;
};

class LogindManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit LogindManagerAdaptor(LogindStandIn* logind)
        : QDBusAbstractAdaptor(logind)
        , m_logind(logind)
    {}

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
    {
        return m_logind->inhibit(what, mode);
    }

private:
    LogindStandIn* m_logind;
};

LogindStandIn::LogindStandIn(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    new LogindManagerAdaptor(this);
    m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this);
    m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

// The two buses a desktop has: the user's session and the system's.
struct Buses {
    PrivateBus session;
    PrivateBus system;
};

std::unique_ptr<InhibitorStandIn> standInFor(const QString& kind, Buses& buses)
{
    if (kind == QLatin1String("portal"))
        return std::make_unique<PortalStandIn>(buses.session.connect(QStringLiteral("desktop")));
    return std::make_unique<LogindStandIn>(buses.system.connect(QStringLiteral("login")));
}

std::unique_ptr<DBusSleepInhibitor> inhibitorOn(Buses& buses, std::function<void()> unavailable = {})
{
    return std::make_unique<DBusSleepInhibitor>(buses.session.connect(QStringLiteral("app")),
                                                buses.system.connect(QStringLiteral("app-system")),
                                                std::move(unavailable));
}

class SleepInhibitorTest : public QObject {
    Q_OBJECT

    static void standIns()
    {
        QTest::addColumn<QString>("standIn");
        QTest::newRow("desktop portal") << QStringLiteral("portal");
        QTest::newRow("logind, without a portal") << QStringLiteral("logind");
    }

private slots:
    void heldExactlyWhilePlaying_data() { standIns(); }

    void heldExactlyWhilePlaying()
    {
        QFETCH(QString, standIn);
        Buses buses;
        QVERIFY(!buses.session.address().isEmpty() && !buses.system.address().isEmpty());
        const std::unique_ptr<InhibitorStandIn> desktop = standInFor(standIn, buses);

        QTemporaryDir data;
        Config config = Config::underRoot(data.path(), {}, {});
        config.audioOutput = QStringLiteral("null");
        AppRoot root(config);
        // A player of its own over the app's playback, with a sleep timer on a clock the test moves.
        TestClock clock;
        Player player(root.audioPlayerService(), root.preferences(), root.notices(), root.listening(),
                      clock.clock(), std::chrono::milliseconds(1));
        int unavailable = 0;
        SleepGuard guard(player, inhibitorOn(buses, [&unavailable] { ++unavailable; }));
        QCOMPARE(desktop->held(), 0);

        const QString folder = QDir(data.path()).filePath(QStringLiteral("libro"));
        QDir().mkpath(folder);
        for (const QString& name : {QStringLiteral("1.wav"), QStringLiteral("2.wav")}) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(wavTone(20));
        }
        root.pathOpener().open({folder});
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 1, 30000);

        player.pause();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 0, 30000);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 1, 30000);
        QCOMPARE(desktop->granted, 2);

        // The sleep timer lets go of it.
        player.setSleepTimer(1);
        clock.advance(std::chrono::minutes(1));
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 0, 30000);

        // So does the end of the book.
        player.playChapter(1);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 30000);
        player.seek(player.duration() - 300);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 0, 30000);
        QCOMPARE(root.notices().count(), 0);
        QCOMPARE(unavailable, 0);

        if (auto* portal = qobject_cast<PortalStandIn*>(desktop.get()))
            QVERIFY(portal->flags.contains(4u)); // suspend
        if (auto* logind = qobject_cast<LogindStandIn*>(desktop.get()))
            QCOMPARE(logind->whats.first(), QStringLiteral("sleep:block"));
    }

    // A release asked for while the hold is on its way lets go of the hold once it comes.
    void releaseBeforeTheGrantLetsGo_data() { standIns(); }

    void releaseBeforeTheGrantLetsGo()
    {
        QFETCH(QString, standIn);
        Buses buses;
        const std::unique_ptr<InhibitorStandIn> desktop = standInFor(standIn, buses);
        const std::unique_ptr<DBusSleepInhibitor> inhibitor = inhibitorOn(buses);
        // Once, for the inhibitor to find the service that answers.
        inhibitor->setHeld(true);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 1, 30000);
        inhibitor->setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 0, 30000);

        inhibitor->setHeld(true);
        inhibitor->setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->granted, 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 0, 30000);
        // And holding again afterwards holds.
        inhibitor->setHeld(true);
        QTRY_COMPARE_WITH_TIMEOUT(desktop->held(), 1, 30000);
        QCOMPARE(desktop->granted, 3);
    }

    // Without a portal, logind is asked on the system bus only: one that answers on the session bus
    // is not it. With neither, the app says so once, not at every play.
    void unavailableIsToldOnce()
    {
        Buses buses;
        LogindStandIn onTheSessionBus(buses.session.connect(QStringLiteral("desktop")));
        int unavailable = 0;
        const std::unique_ptr<DBusSleepInhibitor> inhibitor =
            inhibitorOn(buses, [&unavailable] { ++unavailable; });
        inhibitor->setHeld(true);
        QTRY_COMPARE_WITH_TIMEOUT(unavailable, 1, 30000);
        inhibitor->setHeld(false);
        inhibitor->setHeld(true);
        inhibitor->setHeld(false);
        inhibitor->setHeld(true);
        QCOMPARE(onTheSessionBus.granted, 0);
        QCOMPARE(unavailable, 1);
    }
};

QTEST_MAIN(SleepInhibitorTest)
#include "test_sleep_inhibitor.moc"
