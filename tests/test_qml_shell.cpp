// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qml_test_app.h"
#include "records/audiobook.h"
#include "services/audio_service.h"
#include "services/preferences.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Checks the frame around the app's screens: which layout a window size gets, how the destinations
// switch, and how the mini player and an opened book page change what is visible. A test loads an
// app at some size, moves between destinations with choose(), and reads the items that exist and
// the shell's currentIndex. A slot ending in _data supplies the rows for the slot of the same
// name, which runs once per row. The tests share one server, except the start-up test, whose
// request counts must not include another app's traffic.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// Sets only the id, title and author; the other fields keep their defaults, which is enough to
// load the book in the player and to open its page.
AudiobookPtr sampleBook()
{
    Audiobook fields;
    fields.id = QStringLiteral("4401");
    fields.title = QStringLiteral("Marianela");
    fields.author = QStringLiteral("Benito Pérez Galdós");
    return makeAudiobook(fields);
}

// Tells the layout from which root item exists. With neither present it returns an empty string,
// which matches no expected name, so a comparison fails or keeps polling.
QString layoutOf(const QmlTestApp& app)
{
    if (app.find("tabletLayout"))
        return QStringLiteral("tablet");
    if (app.find("phoneLayout"))
        return QStringLiteral("phone");
    return QString();
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs all slots on one object, so this server lives through the whole run.
    TestHttpServer m_server;

    QQuickItem* shell(QmlTestApp& app) { return app.find("mainShell"); }

    // Clicks a destination, counted from 0 (home, explore, downloads, settings), and checks that
    // the shell took it. Choosing the destination already selected is allowed.
    void choose(QmlTestApp& app, int index)
    {
        QQuickItem* item = app.find(QStringLiteral("navigationItem%1").arg(index), true);
        QVERIFY(item);
        app.click(item);
        QCOMPARE(shell(app)->property("currentIndex").toInt(), index);
    }

private slots:
    void layoutFollowsTheShortestSide_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("layout");
        // The shorter side decides, and 600 itself counts as tablet: 1280 x 600 is a tablet, while
        // 1280 x 599 is a phone however wide it is.
        QTest::newRow("phone portrait") << QSize(400, 800) << "phone";
        QTest::newRow("just under") << QSize(599, 1000) << "phone";
        QTest::newRow("exactly 600 wide") << QSize(600, 1000) << "tablet";
        QTest::newRow("exactly 600 high") << QSize(1280, 600) << "tablet";
        QTest::newRow("wide but short") << QSize(1280, 599) << "phone";
        QTest::newRow("tablet") << QSize(1280, 800) << "tablet";
    }

    void layoutFollowsTheShortestSide()
    {
        QFETCH(QSize, size);
        QFETCH(QString, layout);
        QmlTestApp app(m_server.baseUrl());
        QVERIFY2(app.load(size), qPrintable(app.errorText()));
        QCOMPARE(layoutOf(app), layout);
        // Every start opens on home, whatever the layout.
        QCOMPARE(shell(app)->property("currentIndex").toInt(), 0);
        QVERIFY(QmlTestApp::isShown(app.find("homePage")));
    }

    // The program makes the window at the size it was left at: one left wide (or left small and
    // narrow) lays out its screens once, for that size, and their start-up work runs once: one
    // recent-books request, one first page.
    void startsInTheLayoutOfTheStoredSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("layout");
        // The shorter side is exactly 600 here, the smallest that gives the tablet layout; 400 x
        // 580 below is well under it.
        QTest::newRow("left wide") << QSize(780, 600) << "tablet";
        QTest::newRow("left narrow") << QSize(400, 580) << "phone";
    }

    void startsInTheLayoutOfTheStoredSize()
    {
        QFETCH(QSize, stored);
        QFETCH(QString, layout);
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        QmlTestApp app(server.baseUrl());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Starting at the available area's corner puts the stored window on the real screen. Only
        // its centre has to fit, so a screen somewhat smaller than the window still passes.
        const QRect left(available.topLeft(), stored);
        QVERIFY(available.contains(left.center()));
        // Must be written before loadPlaced, which opens the window from it. The order is x, y,
        // width, height, such as "0,0,780,600" for a screen at the origin.
        app.app().preferences().setString(
            QStringLiteral("window_geometry"),
            QStringLiteral("%1,%2,%3,%4").arg(left.x()).arg(left.y()).arg(left.width()).arg(left.height()));
        QVERIFY2(app.loadPlaced(), qPrintable(app.errorText()));
        // Waiting for "at least one" lets a surplus request through, so that the exact counts at
        // the end can catch it.
        QTRY_VERIFY_WITH_TIMEOUT(catalogue.recentRequests() >= 1 && catalogue.listingRequests() >= 1 &&
                                     !app.evaluate("Catalog.state.isLoading").toBool(),
                                 30000);
        // The narrow layout builds its other screens once the first frame is out; let them run.
        app.waitForFrame();
        // The phone layout must have built its settings page and the tablet layout must have none.
        // Counting earlier could miss requests from screens built late.
        QTRY_VERIFY_WITH_TIMEOUT(
            app.findAll(QStringLiteral("settingsPage")).size() == (layout == u"phone" ? 1 : 0), 30000);
        // Runs work that is still queued, so a second start-up request would show up in the counts
        // as 2.
        QmlTestApp::deliverQueued();
        QCOMPARE(app.window()->size(), stored);
        QCOMPARE(layoutOf(app), layout);
        QCOMPARE(catalogue.recentRequests(), 1);
        QCOMPARE(catalogue.listingRequests(), 1);
    }

    void fractionalSizesUseTheSameThreshold()
    {
        QmlTestApp app(m_server.baseUrl());
        QVERIFY(app.load(QSize(800, 800)));
        // Window sizes are whole pixels; the shell's own size can be fractional (scaled screens).
        QQuickItem* navigation = app.find("navigation");
        // An item anchored to fill its parent takes the parent's size, so the anchor has to go
        // before setSize can hold.
        QQmlProperty(navigation, "anchors.fill").write(QVariant::fromValue<QQuickItem*>(nullptr));
        // 599.5 must still give the phone layout; rounding it to 600 before the comparison would
        // give the tablet.
        navigation->setSize(QSizeF(599.5, 800));
        QTRY_COMPARE_WITH_TIMEOUT(layoutOf(app), QStringLiteral("phone"), 30000);
        navigation->setSize(QSizeF(600, 800));
        QTRY_COMPARE_WITH_TIMEOUT(layoutOf(app), QStringLiteral("tablet"), 30000);
    }

    void destinationsShowTheirScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(400, 800);
        QTest::newRow("tablet") << QSize(1280, 800);
    }

    void destinationsShowTheirScreen()
    {
        QFETCH(QSize, size);
        QmlTestApp app(m_server.baseUrl());
        QVERIFY(app.load(size));
        const QStringList labels{"Inicio", "Explorar", "Descargas", "Ajustes"};
        const QStringList screens{"homePage", "explorePage", "downloadsPage", "settingsPage"};
        for (int i = 0; i < labels.size(); ++i) {
            QQuickItem* item = app.find(QStringLiteral("navigationItem%1").arg(i), true);
            QCOMPARE(item->property("text").toString(), labels.at(i));
        }
        // The app starts on 0, so this order makes every step a real change and ends back on home.
        for (int i : {1, 3, 2, 0}) {
            choose(app, i);
            // All four screens are checked each time, so one that stays visible after being left
            // is caught too.
            for (int s = 0; s < screens.size(); ++s)
                QCOMPARE(QmlTestApp::isShown(app.find(screens.at(s))), s == i);
        }
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void phoneKeepsScreensAndTabletRebuildsThem_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("phone") << QSize(400, 800) << true;
        QTest::newRow("tablet") << QSize(1280, 800) << false;
    }

    void phoneKeepsScreensAndTabletRebuildsThem()
    {
        QFETCH(QSize, size);
        QFETCH(bool, kept);
        QmlTestApp app(m_server.baseUrl());
        QVERIFY(app.load(size));
        // The phone layout builds all four screens at start-up (the unselected ones just after the first
        // frame); the tablet layout only the selected one.
        QTRY_COMPARE_WITH_TIMEOUT(app.findAll("explorePage").size(), kept ? 1 : 0, 30000);

        choose(app, 1);
        // Guarded: a rebuilt screen may be made where the one it replaces was.
        const QPointer<QQuickItem> explore = app.find("explorePage", true);
        QQuickItem* field = app.find("searchField", true);
        // The click gives the field the keyboard focus, so the typed text goes there.
        app.click(field);
        app.type(QStringLiteral("Galdós"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Galdós"));

        // Going to another destination and back is what makes the tablet layout build the screen
        // anew.
        choose(app, 0);
        choose(app, 1);
        QQuickItem* again = app.find("explorePage", true);
        // True only if the first item is still alive and is the one found now. A destroyed item
        // gives false even when the new one has the same address.
        QCOMPARE(explore && again == explore, kept);
        // A rebuilt screen's field shows the text it had, as a kept one does.
        QCOMPARE(app.find("searchField", true)->property("text").toString(), QStringLiteral("Galdós"));
    }

    void choosingTheSelectedDestinationChangesNothing()
    {
        QmlTestApp app(m_server.baseUrl());
        // The tablet size matters: there a change of destination rebuilds the screen, so a
        // needless rebuild would show as another item or lost text.
        QVERIFY(app.load(QSize(1280, 800)));
        choose(app, 1);
        QQuickItem* explore = app.find("explorePage", true);
        app.find("searchField", true)->setProperty("text", QStringLiteral("Quijote"));
        choose(app, 1);
        QCOMPARE(app.find("explorePage", true), explore);
        QCOMPARE(app.find("searchField", true)->property("text").toString(), QStringLiteral("Quijote"));
    }

    void resizingAcrossTheThresholdSwitchesLayout()
    {
        QmlTestApp app(m_server.baseUrl());
        QVERIFY(app.load(QSize(400, 800)));
        choose(app, 2);
        // The shorter side goes from 400 to 800, which crosses the threshold.
        app.resize(QSize(1280, 800));
        QCOMPARE(layoutOf(app), QStringLiteral("tablet"));
        QVERIFY(app.find("navigationRail", true));
        QVERIFY(app.find("railDivider", true));
        QCOMPARE(app.find("railDivider", true)->width(), 1.0);
        // The selected destination survives the switch.
        QVERIFY(QmlTestApp::isShown(app.find("downloadsPage")));
        // 700 is wide enough, but a height of 599 brings the phone layout back.
        app.resize(QSize(700, 599));
        QCOMPARE(layoutOf(app), QStringLiteral("phone"));
        QVERIFY(app.find("navigationBar", true));
        QVERIFY(QmlTestApp::isShown(app.find("downloadsPage")));
    }

    void miniPlayerFollowsTheLoadedBook_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(400, 800);
        QTest::newRow("tablet") << QSize(1280, 800);
    }

    void miniPlayerFollowsTheLoadedBook()
    {
        QFETCH(QSize, size);
        QmlTestApp app(m_server.baseUrl());
        QVERIFY(app.load(size));
        // No book: no mini player, and the phone's bottom area is the navigation bar alone.
        QVERIFY(!app.find("miniPlayer"));
        // Both rows are 800 high, so the width alone tells which layout holds the screens.
        QQuickItem* screens = app.find(size.width() < 600 ? "phoneScreens" : "tabletScreen");
        const qreal screenHeight = screens->height();
        if (size.width() < 600)
            QCOMPARE(screenHeight, size.height() - app.find("navigationBar")->height());

        // Blocks until the load has finished; the mini player is then polled for, as it may appear
        // later.
        syncWait(app.app().audioPlayerService().loadBook(sampleBook(), {}, 0));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find("miniPlayer")), 30000);
        // The height has to be above 0 before it is read. Taken too early, it would make the next
        // check expect screens that had not shrunk.
        QTRY_VERIFY_WITH_TIMEOUT(app.find("miniPlayer")->height() > 0, 30000);
        const qreal miniPlayerHeight = app.find("miniPlayer")->height();
        // The mini player takes its room from the screens: if they were 720 high and it is 64,
        // they must end at 656.
        QTRY_COMPARE_WITH_TIMEOUT(screens->height(), screenHeight - miniPlayerHeight, 30000);
    }

    void pagesOpenAboveTheShellAndGoBack()
    {
        QmlTestApp app(m_server.baseUrl());
        QVERIFY(app.load(QSize(400, 800)));
        // Starts from explore, not home, so that the last check can tell a true return from a
        // reset to 0.
        choose(app, 1);
        app.openBook(Book(sampleBook()));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find("bookPage")), 30000);
        // The page must cover the navigation bar as well, not just the screen above it.
        QTRY_VERIFY_WITH_TIMEOUT(!QmlTestApp::isShown(app.find("navigationBar")), 30000);
        app.click(app.findNamed("Volver"));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find("navigationBar")), 30000);
        // Back where it was opened from.
        QCOMPARE(shell(app)->property("currentIndex").toInt(), 1);
    }
};

QTEST_MAIN(ShellTest)
#include "test_qml_shell.moc"
