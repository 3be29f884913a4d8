// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/cover_network_factory.h"
#include "app/interface_language.h"
#include "app/notices.h"
#include "app/window_placement.h"
#include "platform/close_to_tray.h"
#include "platform/desktop.h"
#include "platform/graphics.h"
#include "platform/sleep_guard.h"
#include "records/failure.h"
#include "services/preferences.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {
// Unless the user asks for a log, the app prints nothing: Qt's messages, QML's included, are dropped,
// except the one that ends the process, as one line that says why.
void discardMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "quillora: %s\n", qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
}

// Without a display to open the window on, Qt's platform plugin aborts with a page of advice; one line
// is clearer. Where the platform is chosen by hand (offscreen, say), Qt is left to judge.
bool displayMissing()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

// The interface's language as the user chose it, for the command line, Qt's own texts and the screens.
std::unique_ptr<InterfaceLanguage> chosenLanguage(const Config& config)
{
    return std::make_unique<InterfaceLanguage>(
        InterfaceLanguage::stored(Preferences(config.preferencesPath)));
}

// Whether the user asked for a log: `--verbose`, or logging rules of their own in the environment.
// Read before the application object exists, so that what Qt says while starting is kept too.
bool logRequested(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--verbose") == 0)
            return true;
    }
    return qEnvironmentVariableIsSet("QT_LOGGING_RULES");
}

// Names the app and lists what its command line takes.
void describe(QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Audiolibros gratuitos de dominio público."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("verbose"),
        QCoreApplication::translate("main", "Escribe un registro de diagnóstico en la salida de errores.")));
    parser.addPositionalArgument(
        QCoreApplication::translate("main", "rutas"),
        QCoreApplication::translate("main", "Archivos de audio o una carpeta que reproducir como un libro."),
        QCoreApplication::translate("main", "[archivo… | carpeta]"));
}

// Whether the command line only asks for the help or the version, which need no display.
bool onlyAsks(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (qstrcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    if (!logRequested(argc, argv))
        qInstallMessageHandler(discardMessage);
    if (onlyAsks(argc, argv)) {
        QCoreApplication app(argc, argv);
        const auto language = chosenLanguage(Config::fromEnvironment());
        QCommandLineParser parser;
        describe(parser);
        parser.process(app); // prints and ends the process
        return 0;
    }
    if (displayMissing()) {
        QCoreApplication app(argc, argv);
        const auto language = chosenLanguage(Config::fromEnvironment());
        std::fprintf(
            stderr, "quillora: %s\n",
            qPrintable(QCoreApplication::translate("main", "no hay pantalla en la que abrir la ventana "
                                                           "(DISPLAY y WAYLAND_DISPLAY están vacías).")));
        return 1;
    }
    QGuiApplication app(argc, argv);
    const Config config = Config::fromEnvironment();
    const auto language = chosenLanguage(config);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(applicationId), QIcon(QStringLiteral(":/icons/org.quillora.Quillora.svg"))));
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    QStringList paths;
    for (const QString& path : parser.positionalArguments())
        paths.append(QFileInfo(path).absoluteFilePath());

    // What a later launch hands over arrives through the event loop, once everything below exists.
    AppRoot* running = nullptr;
    QPointer<QWindow> window;
    const std::unique_ptr<InstanceGuard> instance = platform::instanceGuard([&](const QStringList& handed) {
        raiseWindow(window);
        if (running)
            running->pathOpener().open(handed);
    });
    // Another instance runs and has been given the paths: the database stays its own.
    if (!instance->claim(paths))
        return 0;

    // Audio streams take the same proxy as Qt's own requests: the system's.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    platform::chooseRenderer();

    AppRoot root(config);
    running = &root;
    CoverNetworkFactory coverFactory(root.coverCache());
    QQmlApplicationEngine engine;
    root.attach(engine);
    engine.setNetworkAccessManagerFactory(&coverFactory);
    // The Quillora module (its qmldir and QML files) is compiled into the resources at qrc:/Quillora.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The window is made at its place, so that it lays out its screens once, for the size it opens at.
    WindowPlacement placement(root.preferences(), QGuiApplication::primaryScreen());
    engine.setInitialProperties(placement.initialProperties());
    engine.load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    window = qobject_cast<QWindow*>(engine.rootObjects().first());
    if (window) {
        placement.place(*window);
        root.player().followWindow(window);
    }

    const auto open = [&root](const QStringList& given) { root.pathOpener().open(given); };
    const WindowActions windowActions{[&window] { raiseWindow(window); }, [] { QGuiApplication::quit(); }};
    const std::unique_ptr<QObject> mediaControls = platform::mediaControls(
        root.player(), root.audioPlayerService(), root.settings(), root.coverCache(), windowActions, open);
    const std::unique_ptr<TrayIcon> tray = platform::trayIcon(root.player(), windowActions);
    std::optional<CloseToTray> closeToTray;
    if (window && tray)
        closeToTray.emplace(*window, root.player(), root.settings(), *tray);
    SleepGuard sleepGuard(
        root.player(), platform::sleepInhibitor([&root] {
            root.notices().report(
                Failure(Failure::Kind::Other,
                        QCoreApplication::translate(
                            "main", "No se puede evitar que el equipo se suspenda mientras escuchas.")));
        }));
    open(paths);
    return app.exec();
}
