// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixture_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // The server draws covers but shows no window, and prints nothing but its address and its errors.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fixture-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a sample LibriVox and Internet Archive catalogue, with generated audio and "
                       "covers, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("8765"));
    const QCommandLineOption manyOption(
        QStringLiteral("many"),
        QStringLiteral("Add N generated Spanish books to the title listing and the search."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.addOption(manyOption);
    parser.process(app);

    bool portOk = false, manyOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const int many = parser.value(manyOption).toInt(&manyOk);
    if (!portOk || port > 65535 || !manyOk || many < 0) {
        std::fprintf(stderr, "fixture-server: --port wants 0..65535 and --many a whole number >= 0\n");
        return 2;
    }

    try {
        FixtureServer server(FixtureServer::Options{many});
        if (!server.start(quint16(port))) {
            std::fprintf(stderr, "fixture-server: cannot listen on 127.0.0.1:%u: %s\n", port,
                         qPrintable(server.errorString()));
            return 1;
        }
        std::printf("%s\n", qPrintable(server.baseUrl().toString()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fixture-server: %s\n", error.what());
        return 1;
    }
}
