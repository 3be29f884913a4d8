#include "app/app_root.h"
#include "app/cover_network_factory.h"
#include "app/window_placement.h"
#include "platform/desktop.h"
#include "platform/sleep_guard.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {
// Unless the user asks for a log, the app prints nothing: Qt's messages, QML's included, are dropped.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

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

// Brings the window to the front, out of the taskbar if it was minimised.
void raise(QWindow* window)
{
    if (!window)
        return;
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

// Names the app and lists what its command line takes.
void describe(QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));
    parser.setApplicationDescription(QStringLiteral("Audiolibros gratuitos de dominio público."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        QCommandLineOption(QStringLiteral("verbose"),
                           QStringLiteral("Escribe un registro de diagnóstico en la salida de errores.")));
    parser.addPositionalArgument(
        QStringLiteral("rutas"),
        QStringLiteral("Archivos de audio o una carpeta que reproducir como un libro."),
        QStringLiteral("[archivo… | carpeta]"));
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
        QCommandLineParser parser;
        describe(parser);
        parser.process(app); // prints and ends the process
        return 0;
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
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
        raise(window);
        if (running)
            running->pathOpener().open(handed);
    });
    // Another instance runs and has been given the paths: the database stays its own.
    if (!instance->claim(paths))
        return 0;

    // Audio streams take the same proxy as Qt's own requests: the system's.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    AppRoot root(Config::fromEnvironment());
    running = &root;
    CoverNetworkFactory coverFactory(root.config().cacheDir);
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
    const std::unique_ptr<QObject> mediaControls = platform::mediaControls(
        root.player(), root.audioPlayerService(), root.settings(), coverFactory.imageCacheDir(),
        WindowActions{[&window] { raise(window); }, [] { QGuiApplication::quit(); }}, open);
    SleepGuard sleepGuard(root.player(), platform::sleepInhibitor());
    open(paths);
    return app.exec();
}
