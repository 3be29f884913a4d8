// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/interface_language.h"
#include "services/preferences.h"
#include "test_http_server.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// The app as a user starts it: what it prints, and only when asked.
class CommandLineTest : public QObject {
    Q_OBJECT

    struct Run {
        QByteArray out;
        QByteArray err;
    };

    // Starts the app against `server` in an empty data folder (whose settings hold `language` as the
    // interface's, when one is given) and stops it once `enough` holds (or after 20 s); what it wrote
    // until then.
    static Run run(const QStringList& arguments, TestHttpServer& server,
                   const std::function<bool(const Run&)>& enough,
                   const QString& platform = QStringLiteral("offscreen"), const QString& language = {})
    {
        QTemporaryDir data;
        if (!language.isEmpty())
            Preferences(QDir(data.path()).filePath(QStringLiteral("preferences.ini")))
                .setString(QString::fromLatin1(InterfaceLanguage::key), language);
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // Off the user's session bus, where a running Quillora would take over the launch.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent"));
        environment.insert(QStringLiteral("QUILLORA_DATA_DIR"), data.path());
        environment.insert(QStringLiteral("QUILLORA_LIBRIVOX_URL"), server.baseUrl().toString());
        environment.insert(QStringLiteral("QUILLORA_ARCHIVE_URL"), server.baseUrl().toString());
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(QUILLORA_APP), arguments);
        Run output;
        QTest::qWaitFor(
            [&] {
                output.out += app.readAllStandardOutput();
                output.err += app.readAllStandardError();
                return enough(output) || app.state() == QProcess::NotRunning;
            },
            20000);
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        output.out += app.readAllStandardOutput();
        output.err += app.readAllStandardError();
        return output;
    }

private slots:
    void versionAndHelp()
    {
        TestHttpServer server;
        const auto finished = [](const Run&) { return false; };
        // Both answer without a display: a platform that does not exist is never loaded.
        const QString noDisplay = QStringLiteral("absent");
        const Run version = run({QStringLiteral("--version")}, server, finished, noDisplay);
        QCOMPARE(version.out.trimmed(), QByteArray("Quillora " QUILLORA_VERSION));
        const Run help = run({QStringLiteral("--help")}, server, finished, noDisplay);
        QVERIFY(help.out.contains("--verbose"));
        QVERIFY(help.out.contains("[archivo… | carpeta]"));
        // Qt's own lines are Spanish too.
        for (const char* spanish : {"Uso:", "Opciones:", "Muestra la ayuda sobre las opciones"})
            QVERIFY2(help.out.contains(spanish), help.out.constData());
        QVERIFY2(!help.out.contains("Displays"), help.out.constData());

        // With English chosen in the settings, all of it is English.
        const Run english =
            run({QStringLiteral("--help")}, server, finished, noDisplay, QStringLiteral("en"));
        for (const char* line : {"Usage:", "Options:", "Displays help on commandline options.",
                                 "Writes a diagnostic log to standard error.", "[file… | folder]"})
            QVERIFY2(english.out.contains(line), english.out.constData());
        QVERIFY2(!english.out.contains("Uso:") && !english.out.contains("Escribe"), english.out.constData());
    }

    void silentUnlessAskedThenLogsFailures()
    {
        // The catalogue answers every request with a server error.
        TestHttpServer server;
        server.fallback([](const TestRequest&) { return TestResponse::json("{}", 503); });
        const Run silent = run({}, server, [&](const Run&) { return server.requests().size() >= 2; });
        QVERIFY(server.requests().size() >= 2);
        QCOMPARE(silent.out + silent.err, QByteArray());

        const Run verbose = run({QStringLiteral("--verbose")}, server,
                                [](const Run& output) { return output.err.contains("quillora.catalog"); });
        QVERIFY2(verbose.err.contains("quillora.catalog: first page failed"), verbose.err.constData());
        QVERIFY(verbose.err.contains("503"));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
