// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tray icon as a desktop's tray sees it, on a private session bus with a stand-in watcher: its
// menu drives the real player, it brings the window back, and closing the window while a book plays
// leaves the book playing only where the tray can bring the window back.
#include "app/player.h"
#include "app/settings_notifier.h"
#include "generated_audio.h"
#include "platform/close_to_tray.h"
#include "platform/dbus_tray_types.h"
#include "platform/status_notifier_item.h"
#include "private_bus.h"
#include "qml_test_app.h"
#include "test_http_server.h"
#include "tray_watcher.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
// How the application's loop ended in a close test, when it was not by the app quitting.
constexpr int stillRunning = 7;
constexpr int timedOut = 8;

// The menu as a tray reads it: the layout's version, the entries under the menu, and the signature
// the answer came in.
struct MenuLayout {
    uint revision = 0;
    DBusMenuLayoutItem root;
    QString signature;

    // The labelled entries (separators left out), in order.
    QStringList labels() const
    {
        QStringList found;
        for (const DBusMenuLayoutItem& entry : root.children) {
            if (entry.properties.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
                found << entry.properties.value(QStringLiteral("label")).toString();
        }
        return found;
    }
    const DBusMenuLayoutItem* entry(const QString& label) const
    {
        for (const DBusMenuLayoutItem& entry : root.children) {
            if (entry.properties.value(QStringLiteral("label")).toString() == label)
                return &entry;
        }
        return nullptr;
    }
};

// What the tray hears from the menu: each ItemsPropertiesUpdated and LayoutUpdated.
class MenuListener : public QObject {
    Q_OBJECT

public:
    QList<DBusMenuItem> updated;
    int layoutUpdates = 0;

public slots:
    void itemsPropertiesUpdated(const QDBusMessage& message)
    {
        DBusMenuItemList items;
        message.arguments().at(0).value<QDBusArgument>() >> items;
        updated << items;
    }
    void layoutUpdated(uint, int) { ++layoutUpdates; }
};

// A book of three 30-second chapters in a folder under `root`.
QString writeBook(const QString& root)
{
    const QString folder = QDir(root).filePath(QStringLiteral("Mi_libro"));
    QDir().mkpath(folder);
    for (const QString& name : {QStringLiteral("Capítulo 1.wav"), QStringLiteral("Capítulo 2.wav"),
                                QStringLiteral("Capítulo 3.wav")}) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(wavTone(30));
    }
    return folder;
}

} // namespace

// The whole app in an offscreen window, its tray icon on a private bus, and a tray's connection
// beside it; the watcher is there when asked for.
struct TrayDesktop {
    PrivateBus bus;
    TestHttpServer server;
    std::unique_ptr<TrayWatcher> watcher;
    std::unique_ptr<QmlTestApp> app;
    std::unique_ptr<StatusNotifierItem> item;
    std::unique_ptr<CloseToTray> closeToTray;
    QDBusConnection tray{QString()};
    MenuListener listener;
    int quits = 0;

    TrayDesktop()
    {
        registerDBusTrayTypes();
        server.fallback([](const TestRequest&) { return TestResponse::json("{}", 404); });
        tray = bus.connect(QStringLiteral("tray"));
    }

    ~TrayDesktop()
    {
        closeToTray.reset();
        item.reset();
        app.reset();
        watcher.reset();
    }

    void addWatcher(bool withHost)
    {
        watcher = std::make_unique<TrayWatcher>(bus.connect(QStringLiteral("watcher")), withHost);
    }

    // Loads the app's window and puts its icon on the bus; false when the window did not load.
    bool start()
    {
        app = std::make_unique<QmlTestApp>(server.baseUrl());
        if (!app->load())
            return false;
        item = std::make_unique<StatusNotifierItem>(
            bus.connect(QStringLiteral("app")), player(),
            WindowActions{[this] { raiseWindow(app->window()); }, [this] { ++quits; }});
        closeToTray = std::make_unique<CloseToTray>(*app->window(), player(), app->app().settings(), *item);
        tray.connect(item->serviceName(), QStringLiteral("/MenuBar"), menuInterface,
                     QStringLiteral("ItemsPropertiesUpdated"), &listener,
                     SLOT(itemsPropertiesUpdated(QDBusMessage)));
        tray.connect(item->serviceName(), QStringLiteral("/MenuBar"), menuInterface,
                     QStringLiteral("LayoutUpdated"), &listener, SLOT(layoutUpdated(uint, int)));
        return true;
    }

    Player& player() { return app->app().player(); }

    // Plays the three-chapter book, as a folder opened from the desktop.
    bool play()
    {
        app->app().pathOpener().open({writeBook(app->rootDir())});
        return QmlTestApp::waitFor([this] { return player().playing(); }, 30000);
    }

    QVariant property(const QString& name)
    {
        return readProperty(tray, item->serviceName(), itemPath, itemInterface, name);
    }

    // A property whose value is a structure, unmarshalled as `T`; `signature` receives its D-Bus type.
    template <class T> T structProperty(const QString& name, QString* signature = nullptr)
    {
        const QDBusMessage reply = callAndWait(tray, item->serviceName(), itemPath,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"), {itemInterface, name});
        T value{};
        if (reply.type() != QDBusMessage::ReplyMessage)
            return value;
        const QDBusArgument argument =
            reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        if (signature)
            *signature = argument.currentSignature();
        argument >> value;
        return value;
    }

    QDBusMessage callItem(const QString& method, const QVariantList& arguments)
    {
        return callAndWait(tray, item->serviceName(), itemPath, itemInterface, method, arguments);
    }

    QDBusMessage callMenu(const QString& method, const QVariantList& arguments)
    {
        const QString menu = property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        return callAndWait(tray, item->serviceName(), menu, menuInterface, method, arguments);
    }

    MenuLayout layout()
    {
        MenuLayout menu;
        const QDBusMessage reply = callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return menu;
        menu.signature = reply.signature();
        menu.revision = reply.arguments().at(0).toUInt();
        reply.arguments().at(1).value<QDBusArgument>() >> menu.root;
        return menu;
    }

    // Clicks the entry labelled `label`, as the tray does; false when there is none.
    bool click(const QString& label)
    {
        const MenuLayout menu = layout();
        const DBusMenuLayoutItem* entry = menu.entry(label);
        if (!entry)
            return false;
        return callMenu(QStringLiteral("Event"), {entry->id, QStringLiteral("clicked"),
                                                  QVariant::fromValue(QDBusVariant(QString())), 0u})
                   .type() == QDBusMessage::ReplyMessage;
    }
};

class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PrivateBus bus;
        if (bus.address().isEmpty())
            QFAIL("dbus-daemon could not be started");
    }

    // A tray that starts after the app still gets the icon, with its properties and its menu.
    void registersWithTheWatcherAndOffersItsMenu()
    {
        TrayDesktop desktop;
        QVERIFY2(desktop.start(), qPrintable(desktop.app->errorText()));
        QVERIFY(desktop.item->serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
        QVERIFY(!desktop.item->shown());

        desktop.addWatcher(true);
        QVERIFY(desktop.watcher->registered());
        QTRY_COMPARE_WITH_TIMEOUT(desktop.watcher->registeredItems(),
                                  QStringList{desktop.item->serviceName()}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(desktop.item->shown(), 30000);

        QCOMPARE(desktop.property(QStringLiteral("Category")).toString(),
                 QStringLiteral("ApplicationStatus"));
        QCOMPARE(desktop.property(QStringLiteral("Id")).toString(), QStringLiteral("quillora"));
        QCOMPARE(desktop.property(QStringLiteral("Title")).toString(), QStringLiteral("Quillora"));
        QCOMPARE(desktop.property(QStringLiteral("Status")).toString(), QStringLiteral("Passive"));
        QCOMPARE(desktop.property(QStringLiteral("IconName")).toString(),
                 QStringLiteral("org.quillora.Quillora"));
        QCOMPARE(desktop.property(QStringLiteral("ItemIsMenu")).toBool(), false);
        QString signature;
        const auto tip = desktop.structProperty<DBusTrayToolTip>(QStringLiteral("ToolTip"), &signature);
        QCOMPARE(signature, QStringLiteral("(sa(iiay)ss)"));
        QCOMPARE(tip.title, QStringLiteral("Quillora"));

        const MenuLayout menu = desktop.layout();
        QCOMPARE(menu.signature, QStringLiteral("u(ia{sv}av)"));
        QCOMPARE(menu.labels(), (QStringList{QStringLiteral("Mostrar Quillora"), QStringLiteral("Reproducir"),
                                             QStringLiteral("Salir")}));
        // Nothing to play yet.
        QCOMPARE(
            menu.entry(QStringLiteral("Reproducir"))->properties.value(QStringLiteral("enabled")).toBool(),
            false);
        QCOMPARE(readProperty(desktop.tray, desktop.item->serviceName(), QStringLiteral("/MenuBar"),
                              menuInterface, QStringLiteral("Version"))
                     .toUInt(),
                 3u);
        const QDBusMessage shown = desktop.callMenu(QStringLiteral("AboutToShow"), {0});
        QCOMPARE(shown.type(), QDBusMessage::ReplyMessage);

        QVERIFY(desktop.click(QStringLiteral("Salir")));
        QCOMPARE(desktop.quits, 1);
    }

    // "Pausa" pauses the real player and the entry then reads "Reproducir", announced to the tray; the
    // tool tip names the book and chapter playing.
    void menuFollowsAndDrivesThePlayer()
    {
        TrayDesktop desktop;
        desktop.addWatcher(true);
        QVERIFY2(desktop.start(), qPrintable(desktop.app->errorText()));
        QVERIFY(desktop.play());

        QTRY_COMPARE_WITH_TIMEOUT(desktop.layout().labels().value(1), QStringLiteral("Pausa"), 30000);
        const MenuLayout playing = desktop.layout();
        QVERIFY(playing.entry(QStringLiteral("Pausa"))->properties.value(QStringLiteral("enabled")).toBool());
        QCOMPARE(desktop.property(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        const auto tip = desktop.structProperty<DBusTrayToolTip>(QStringLiteral("ToolTip"));
        QCOMPARE(tip.title, QStringLiteral("Mi libro"));
        QCOMPARE(tip.description, QStringLiteral("Capítulo 1"));

        QVERIFY(desktop.click(QStringLiteral("Pausa")));
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.player().playing(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.layout().labels().value(1), QStringLiteral("Reproducir"), 30000);
        QVERIFY(desktop.layout().revision > playing.revision);
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.listener.updated.isEmpty(), 30000);
        QCOMPARE(desktop.listener.updated.last().properties.value(QStringLiteral("label")).toString(),
                 QStringLiteral("Reproducir"));
        QVERIFY(desktop.listener.layoutUpdates > 0);
        const QDBusMessage group =
            desktop.callMenu(QStringLiteral("GetGroupProperties"),
                             {QVariant::fromValue(QList<int>{desktop.listener.updated.last().id}),
                              QStringList{QStringLiteral("label")}});
        DBusMenuItemList items;
        group.arguments().at(0).value<QDBusArgument>() >> items;
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().properties,
                 (QVariantMap{{QStringLiteral("label"), QStringLiteral("Reproducir")}}));

        QVERIFY(desktop.click(QStringLiteral("Reproducir")));
        QTRY_VERIFY_WITH_TIMEOUT(desktop.player().playing(), 30000);
        // A middle click on the icon pauses too.
        desktop.callItem(QStringLiteral("SecondaryActivate"), {0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.player().playing(), 30000);
    }

    // A click on the icon and "Mostrar Quillora" both bring a hidden window back.
    void iconAndMenuShowAHiddenWindow()
    {
        TrayDesktop desktop;
        desktop.addWatcher(true);
        QVERIFY2(desktop.start(), qPrintable(desktop.app->errorText()));
        QQuickWindow* window = desktop.app->window();

        window->hide();
        QVERIFY(desktop.callItem(QStringLiteral("Activate"), {0, 0}).type() == QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 30000);

        window->hide();
        QVERIFY(desktop.click(QStringLiteral("Mostrar Quillora")));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 30000);
    }

    void closingTheWindow_data()
    {
        QTest::addColumn<bool>("watcher");
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("keepSetting");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("keptPlaying");

        QTest::newRow("playing, with a tray") << true << true << true << true << true;
        QTest::newRow("no watcher on the bus") << false << false << true << true << false;
        QTest::newRow("a watcher but no tray to show the icon") << true << false << true << true << false;
        QTest::newRow("the setting off") << true << true << false << true << false;
        QTest::newRow("the book paused") << true << true << true << false << false;
    }

    // Closing while a book plays hides the window and the book plays on, only where the tray can bring
    // the window back and the user wants it; otherwise the window closes as always, which ends the app.
    void closingTheWindow()
    {
        QFETCH(bool, watcher);
        QFETCH(bool, host);
        QFETCH(bool, keepSetting);
        QFETCH(bool, playing);
        QFETCH(bool, keptPlaying);

        TrayDesktop desktop;
        if (watcher)
            desktop.addWatcher(host);
        QVERIFY2(desktop.start(), qPrintable(desktop.app->errorText()));
        desktop.app->app().settings().setKeepPlayingOnClose(keepSetting);
        if (watcher) {
            QTRY_VERIFY_WITH_TIMEOUT(!desktop.watcher->registeredItems().isEmpty(), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(desktop.item->shown(), host, 30000);
        }
        // The answer of the watcher has been read by now: a call goes out after it and comes back.
        QVERIFY(desktop.property(QStringLiteral("Id")).isValid());
        QCOMPARE(desktop.item->shown(), host);
        QVERIFY(desktop.play());
        if (!playing) {
            desktop.player().pause();
            QTRY_VERIFY_WITH_TIMEOUT(!desktop.player().playing(), 30000);
        }

        // The close happens inside the application's own event loop, as in the running app, so that
        // the last window closing ends that loop unless the close is refused. A loop still running
        // once the book has gone on for a second ends with a code of its own.
        QQuickWindow* window = desktop.app->window();
        const double from = desktop.player().position();
        bool closed = false;
        QTimer::singleShot(0, window, [&] { closed = window->close(); });
        QTimer goneOn;
        connect(&goneOn, &QTimer::timeout, this, [&] {
            if (desktop.player().position() > from + 1000)
                QCoreApplication::exit(stillRunning);
        });
        goneOn.start(50);
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, this, [] { QCoreApplication::exit(timedOut); });
        limit.start(60000);
        const int code = QGuiApplication::exec();
        QCOMPARE(closed, !keptPlaying);
        QCOMPARE(code, keptPlaying ? stillRunning : 0);
        QVERIFY(!window->isVisible());
        if (!keptPlaying)
            return;
        QVERIFY(desktop.player().playing());

        // Should the tray go away, the window comes back, as nothing else would bring it.
        desktop.watcher->setHost(false);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 30000);
        QVERIFY(!desktop.item->shown());
    }
};

QTEST_MAIN(TrayTest)
#include "test_tray.moc"
