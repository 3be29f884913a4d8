#include "providers/config.h"
#include "providers/service_graph.h"
#include "services/cover_network_factory.h"

#include <QCoroQml>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QSqlDatabase>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {
// The app prints nothing: Qt's own messages are discarded.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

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
    qInstallMessageHandler(discardMessage);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillora"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    prepareSqlite();

    ServiceGraph graph(Config::fromEnvironment());
    QCoro::Qml::registerTypes();
    CoverNetworkFactory coverFactory(graph.config().cacheDir);
    QQmlApplicationEngine engine;
    engine.setNetworkAccessManagerFactory(&coverFactory);
    // The Quillora module (its qmldir and QML files) is compiled into the resources at qrc:/Quillora.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
