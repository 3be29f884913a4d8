// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The app as a desktop launches it, on a private session bus: with folders or files to play, a second
// time while it runs, with something that is not audio, and with a tray to end it from.
#include "generated_audio.h"
#include "platform/dbus_tray_types.h"
#include "private_bus.h"
#include "test_http_server.h"
#include "tray_watcher.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString mprisService = QStringLiteral("org.mpris.MediaPlayer2.quillora");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

void writeBook(const QString& folder, const QStringList& names)
{
    QDir().mkpath(folder);
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wavTone(30));
    }
}

} // namespace

class DesktopLaunchTest : public QObject {
    Q_OBJECT

    PrivateBus* m_bus = nullptr;
    TestHttpServer* m_server = nullptr;
    QTemporaryDir* m_data = nullptr;

    // Starts the app with `arguments` in `workingDir`, on the test's bus and data folder.
    std::unique_ptr<QProcess> launch(const QStringList& arguments, const QString& workingDir = {})
    {
        auto app = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        environment.insert(QStringLiteral("QUILLORA_AUDIO_OUTPUT"), QStringLiteral("null"));
        environment.insert(QStringLiteral("QUILLORA_DATA_DIR"), m_data->path());
        environment.insert(QStringLiteral("QUILLORA_LIBRIVOX_URL"), m_server->baseUrl().toString());
        environment.insert(QStringLiteral("QUILLORA_ARCHIVE_URL"), m_server->baseUrl().toString());
        app->setProcessEnvironment(environment);
        if (!workingDir.isEmpty())
            app->setWorkingDirectory(workingDir);
        app->start(QStringLiteral(QUILLORA_APP), arguments);
        return app;
    }

    static void stop(QProcess& app)
    {
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished();
        }
    }

private slots:
    void init()
    {
        m_bus = new PrivateBus;
        m_server = new TestHttpServer;
        m_server->fallback([](const TestRequest&) { return TestResponse::json("{}", 404); });
        m_data = new QTemporaryDir;
        QVERIFY(!m_bus->address().isEmpty());
    }

    void cleanup()
    {
        delete m_data;
        delete m_server;
        delete m_bus;
    }

    void playsWhatItIsGivenAndTakesLaterLaunches()
    {
        const QString first = QDir(m_data->path()).filePath(QStringLiteral("Música/El_primero"));
        const QString second = QDir(m_data->path()).filePath(QStringLiteral("Música/El segundo"));
        writeBook(first, {QStringLiteral("02.wav"), QStringLiteral("01.wav")});
        writeBook(second, {QStringLiteral("a.wav")});
        QDBusConnection shell = m_bus->connect(QStringLiteral("shell"));
        const auto album = [&] {
            return readProperty(shell, mprisService, mprisPath, playerInterface, QStringLiteral("Metadata"))
                .toMap()
                .value(QStringLiteral("xesam:album"))
                .toString();
        };
        const auto status = [&] {
            return readProperty(shell, mprisService, mprisPath, playerInterface,
                                QStringLiteral("PlaybackStatus"))
                .toString();
        };

        const std::unique_ptr<QProcess> running = launch({first});
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 30000);
        QCOMPARE(album(), QStringLiteral("El primero"));
        QCOMPARE(readProperty(shell, mprisService, mprisPath, playerInterface, QStringLiteral("Metadata"))
                     .toMap()
                     .value(QStringLiteral("xesam:title"))
                     .toString(),
                 QStringLiteral("01"));

        // A second launch, with a path relative to where it starts, hands it over and ends.
        const std::unique_ptr<QProcess> later =
            launch({QStringLiteral("El segundo")}, QFileInfo(second).absolutePath());
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(album(), QStringLiteral("El segundo"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 30000);

        // One with nothing to open only shows the first one's window.
        const std::unique_ptr<QProcess> bare = launch({});
        QVERIFY(bare->waitForFinished(30000));
        QCOMPARE(bare->exitCode(), 0);
        QCOMPARE(running->state(), QProcess::Running);
        QCOMPARE(album(), QStringLiteral("El segundo"));
        stop(*running);
    }

    // With a tray on the desktop the app puts its icon there, and the icon's "Salir" ends it while a
    // book plays, though closing the window then would not.
    void theTraysQuitEndsTheApp()
    {
        registerDBusTrayTypes();
        TrayWatcher watcher(m_bus->connect(QStringLiteral("watcher")), true);
        QVERIFY(watcher.registered());
        const QString book = QDir(m_data->path()).filePath(QStringLiteral("Música/El_libro"));
        writeBook(book, {QStringLiteral("01.wav")});
        QDBusConnection tray = m_bus->connect(QStringLiteral("tray"));

        const std::unique_ptr<QProcess> app = launch({book});
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.registeredItems().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            readProperty(tray, mprisService, mprisPath, playerInterface, QStringLiteral("PlaybackStatus"))
                .toString(),
            QStringLiteral("Playing"), 30000);
        const QString item = watcher.registeredItems().first();
        const QDBusMessage reply =
            callAndWait(tray, item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                        QStringLiteral("GetLayout"), {0, -1, QStringList()});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        DBusMenuLayoutItem menu;
        reply.arguments().at(1).value<QDBusArgument>() >> menu;
        int quit = -1;
        for (const DBusMenuLayoutItem& entry : std::as_const(menu.children)) {
            if (entry.properties.value(QStringLiteral("label")).toString() == QLatin1String("Salir"))
                quit = entry.id;
        }
        QVERIFY(quit > 0);

        const QDBusMessage clicked =
            callAndWait(tray, item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                        QStringLiteral("Event"),
                        {quit, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        QCOMPARE(clicked.type(), QDBusMessage::ReplyMessage);
        QVERIFY(app->waitForFinished(30000));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
    }

    void somethingNotAudioIsANotice()
    {
        const QString text = QDir(m_data->path()).filePath(QStringLiteral("notas.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no es audio");
        file.close();

        const std::unique_ptr<QProcess> app = launch({QStringLiteral("--verbose"), text});
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += app->readAllStandardError()).contains("no audio in"), 30000);
        QVERIFY2(err.contains(text.toUtf8()), err.constData());
        QCOMPARE(app->state(), QProcess::Running);
        stop(*app);
    }
};

QTEST_GUILESS_MAIN(DesktopLaunchTest)
#include "test_desktop_launch.moc"
