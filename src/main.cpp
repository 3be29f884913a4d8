#include "app/app_root.h"
#include "app/cover_network_factory.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QSqlDatabase>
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

// Loads the SQLite driver on the UI thread before any other database work.
void prepareSqlite()
{
    const QString name = QStringLiteral("quillora-startup");
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        probe.setDatabaseName(QStringLiteral(":memory:"));
        probe.open();
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

int main(int argc, char* argv[])
{
    if (!logRequested(argc, argv))
        qInstallMessageHandler(discardMessage);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillora"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Audiolibros gratuitos de dominio público."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        QCommandLineOption(QStringLiteral("verbose"),
                           QStringLiteral("Escribe un registro de diagnóstico en la salida de errores.")));
    parser.process(app);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    prepareSqlite();

    AppRoot root(Config::fromEnvironment());
    CoverNetworkFactory coverFactory(root.config().cacheDir);
    QQmlApplicationEngine engine;
    root.attach(engine);
    engine.setNetworkAccessManagerFactory(&coverFactory);
    // The Quillora module (its qmldir and QML files) is compiled into the resources at qrc:/Quillora.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
