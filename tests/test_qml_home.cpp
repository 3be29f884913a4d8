// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qml_test_app.h"
#include "records/audiobook.h"
#include "services/audio_service.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>
#include <utility>

// The QML module is linked in as a static plugin; this reference keeps it in the program so that
// the engine can resolve the module's import.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

class HomeTest : public QObject {
    Q_OBJECT

private:
    // The catalogue is built on a reference to the server, so the server is declared first and is
    // destroyed last.
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;

    // Catalogue settings that affect start-up must be made before this call, because loading the
    // app sets off the first requests. A load failure is only logged here; the app is returned all
    // the same and the test's own checks then fail. The default size is the phone layout.
    std::unique_ptr<QmlTestApp> start(QSize size = QSize(400, 800))
    {
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl());
        if (!app->load(size))
            qWarning("%s", qPrintable(app->errorText()));
        return app;
    }

    static bool shown(QmlTestApp& app, const char* name) { return QmlTestApp::isShown(app.find(name)); }

    // Also true before a load has begun, so callers pair it with a request count or a book count
    // to know that a load really took place.
    static bool catalogueSettled(QmlTestApp& app)
    {
        return !app.evaluate("Catalog.state.isLoading").toBool();
    }

    // The start-up loads are over: the catalogue holds its first page and, on the phone layout, the
    // explore screen exists. That screen is built just after the first frame and loads the first
    // page too when the catalogue is then empty and not loading.
    static bool startedUp(QmlTestApp& app)
    {
        // The layout is read from the scene and not from the window size: without a `phoneLayout`
        // item there is no explore screen to wait for.
        const bool phone = app.find("phoneLayout") != nullptr;
        return (!phone || exploreBuilt(app)) && catalogueSettled(app) &&
               app.evaluate("Catalog.books.count").toInt() > 0;
    }

    // On the phone layout, whether the explore screen is built: its loader is ready once the screen
    // is complete, and with it the check for a first page it defers.
    static bool exploreBuilt(QmlTestApp& app)
    {
        QQuickItem* explore = app.find("explorePage");
        return explore && explore->parentItem()->property("status").toInt() == 1; // Loader.Ready
    }

    static constexpr const char* recentPath = "/api/feed/audiobooks";

    // The row must exist, since the result of `find` is used unchecked; wait for its section to be
    // shown first.
    static int rowCount(QmlTestApp& app, const char* row) { return app.find(row)->property("count").toInt(); }

    // Gives an empty string while the row has no card yet, so callers poll it with QTRY_COMPARE
    // instead of comparing once.
    static QString firstTitleIn(QmlTestApp& app, const char* row)
    {
        QQuickItem* title = QmlTestApp::findIn(app.find(row), "cardTitle");
        return title ? title->property("text").toString() : QString();
    }

private slots:
    // Qt Test calls this before every test function and again before each data row, so request
    // counts start from zero each time.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_catalogue = std::make_unique<FakeCatalogue>(*m_server);
    }

    // The app is a local of the test function and is already gone here. The catalogue goes before
    // the server it refers to.
    void cleanup()
    {
        m_catalogue.reset();
        m_server.reset();
    }

    void startUpAsksForEachFirstPageOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("slowListing");
        QTest::newRow("phone") << QSize(400, 800) << false;
        // Explore is built while home's first page is still on its way.
        QTest::newRow("phone, first page still loading") << QSize(400, 800) << true;
        QTest::newRow("tablet") << QSize(1280, 800) << false;
    }

    void startUpAsksForEachFirstPageOnce()
    {
        QFETCH(QSize, size);
        QFETCH(bool, slowListing);
        m_catalogue->hangListings = slowListing;
        auto app = start(size);
        const bool phone = size.width() < 600;
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->recentRequests() == 1 && (!phone || exploreBuilt(*app)), 30000);
        if (!slowListing)
            QTRY_VERIFY_WITH_TIMEOUT(startedUp(*app), 30000);
        // Every screen's start-up work has run: one request each for the first page and the recent
        // books, both of which the server has.
        QmlTestApp::deliverQueued();
        QCOMPARE(app->requestsMade(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        QCOMPARE(m_catalogue->recentRequests(), 1);
    }

    void whileTheCatalogueLoadsOnlyTheSpinnerShows()
    {
        m_catalogue->hangListings = true;
        m_catalogue->recentCount = 0;
        auto app = start();
        // The (empty) recent books have arrived; the catalogue's first page never does.
        QTRY_COMPARE_WITH_TIMEOUT(app->answeredTo(recentPath), 1, 30000);
        QmlTestApp::deliverQueued();
        QCOMPARE(QmlTestApp::findIn(app->find("homePage"), "toolbarTitle")->property("text").toString(),
                 QStringLiteral("Quillora"));
        QVERIFY(shown(*app, "popularHeader"));
        QVERIFY(shown(*app, "popularLoading"));
        for (const char* hidden :
             {"continueSection", "favoritesSection", "popularEmpty", "popularRow", "recentSection"})
            QVERIFY2(!shown(*app, hidden), hidden);
    }

    // The row is capped at 15 cards: 40 loaded books give 15, 7 stay 7, and 0 gives the empty
    // message in place of the row.
    void popularRowShowsTheFirst15Books_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("cards");
        QTest::newRow("40 books") << 40 << 15;
        QTest::newRow("7 books") << 7 << 7;
        QTest::newRow("none") << 0 << 0;
    }

    void popularRowShowsTheFirst15Books()
    {
        QFETCH(int, loaded);
        QFETCH(int, cards);
        m_catalogue->pageSizes = {loaded};
        auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->listingRequests() >= 1 && catalogueSettled(*app), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(*app, "popularRow"), cards > 0, 30000);
        QCOMPARE(shown(*app, "popularEmpty"), cards == 0);
        QVERIFY(!shown(*app, "popularLoading"));
        if (cards > 0) {
            QCOMPARE(rowCount(*app, "popularRow"), cards);
            QTRY_COMPARE_WITH_TIMEOUT(firstTitleIn(*app, "popularRow"), QStringLiteral("Libro 1"), 30000);
        } else {
            QCOMPARE(app->find("popularEmptyText")->property("text").toString(),
                     QStringLiteral("No se encontraron audiolibros"));
        }
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // A first page that fails with nothing cached is told as the failure, with "Reintentar", not as
    // "no books found"; retrying asks again, for the recent books too when they failed as well.
    void failureWithNothingToShowOffersRetry_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("server error") << false;
        QTest::newRow("no connection") << true;
    }

    void failureWithNothingToShowOffersRetry()
    {
        QFETCH(bool, offline);
        QUrl address = m_server->baseUrl();
        if (offline) {
            // A port that was just given up: nothing listens there any more.
            address = TestHttpServer().baseUrl();
        }
        m_catalogue->listingStatus = 503;
        m_catalogue->recentStatus = 503;
        QmlTestApp app(address);
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(app, "popularError"), 30000);
        QVERIFY(!shown(app, "popularEmpty"));
        QVERIFY(!shown(app, "popularLoading"));
        const QString message = app.find("popularFailureText")->property("text").toString();
        QCOMPARE(message, app.evaluate("Catalog.state.error").toString());
        QVERIFY(!message.isEmpty());
        QQuickItem* retry = app.find("popularFailureRetry", true);
        QVERIFY(retry);
        QCOMPARE(QmlTestApp::accessibleName(retry), QStringLiteral("Reintentar"));

        if (offline) {
            // On the phone layout the explore screen, built after the first frame, asks for the first
            // page once more when it finds none: counted before the retry, not in it.
            QTRY_VERIFY_WITH_TIMEOUT(
                (app.find("phoneLayout") == nullptr || exploreBuilt(app)) && catalogueSettled(app), 30000);
            const int made = app.requestsMade();
            app.click(retry);
            // Both the first page and the recent books are asked for again, and fail again.
            QTRY_COMPARE_WITH_TIMEOUT(app.requestsMade(), made + 2, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(catalogueSettled(app) && shown(app, "popularError"), 30000);
            return;
        }
        m_catalogue->listingStatus = 200;
        m_catalogue->recentStatus = 200;
        const int listings = m_catalogue->listingRequests();
        const int recents = m_catalogue->recentRequests();
        app.click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(shown(app, "popularRow") && shown(app, "recentSection"), 30000);
        QVERIFY(!shown(app, "popularError"));
        QCOMPARE(m_catalogue->listingRequests(), listings + 1);
        QCOMPARE(m_catalogue->recentRequests(), recents + 1);
        QTRY_COMPARE_WITH_TIMEOUT(firstTitleIn(app, "popularRow"), QStringLiteral("Libro 1"), 30000);
    }

    void favouritesSectionFollowsTheFavourites()
    {
        auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() == 50, 30000);
        QVERIFY(!shown(*app, "favoritesSection"));

        app->evaluate("Favorites.toggle(Catalog.books.at(2))");
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "favoritesSection"), 30000);
        QCOMPARE(rowCount(*app, "favoritesRow"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(firstTitleIn(*app, "favoritesRow"), QStringLiteral("Libro 3"), 30000);
        // Only the favourites header carries "Ver todo".
        const QList<QQuickItem*> seeAll = app->findAll("seeAllButton", true);
        QCOMPARE(seeAll.size(), 1);
        QCOMPARE(seeAll.first()->property("text").toString(), QStringLiteral("Ver todo"));
        QVERIFY(app->find("favoritesSection")->isAncestorOf(seeAll.first()));

        // "Ver todo" lists every favourite on a page of its own; a card there opens its book.
        app->click(app->findNamed(QStringLiteral("Ver todo: Favoritos")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "favoritesPage"), 30000);
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QQuickItem* named : app->findAllNamed(QStringLiteral("Libro 3, Autor 3")))
                    if (app->find("favoritesList")->isAncestorOf(named))
                        card = named;
                return card != nullptr;
            }(),
            30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("navigation")->property("busy").toBool(), 30000);
        app->click(card);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "bookPage"), 30000);
        QMetaObject::invokeMethod(app->navigation(), "back");
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("bookPage"), 30000);
        QMetaObject::invokeMethod(app->navigation(), "back");
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("favoritesPage"), 30000);

        app->evaluate("Favorites.toggle(Favorites.books.at(0))");
        QTRY_VERIFY_WITH_TIMEOUT(!shown(*app, "favoritesSection"), 30000);
    }

    void continueListeningShowsTheLoadedBookFirst()
    {
        auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "popularRow"), 30000);
        QVERIFY(!shown(*app, "continueSection"));

        Audiobook fields;
        fields.id = QStringLiteral("4401");
        fields.title = QStringLiteral("Marianela");
        fields.author = QStringLiteral("Benito Pérez Galdós");
        syncWait(app->app().audioPlayerService().loadBook(makeAudiobook(fields), {}, 0));

        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "continueSection"), 30000);
        QQuickItem* card = app->find("continueCard");
        QCOMPARE(QmlTestApp::findIn(card, "cardTitle", true)->property("text").toString(),
                 QStringLiteral("Marianela"));
        QVERIFY(QmlTestApp::findIn(card, "compactCard"));
        QTRY_VERIFY_WITH_TIMEOUT(app->find("continueSection")->y() < app->find("popularHeader")->y(), 30000);

        // The card's parts are sized when the window next draws; a tap before could miss the card.
        app->waitForFrame();
        app->click(card);
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Player.expanded").toBool(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "playerPage"), 30000);
    }

    // An error status hides the section even though three books are configured, and so does a
    // malformed body sent with status 200.
    void recentBooksShowWhenTheyArrive_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<bool>("sectionShown");
        QTest::newRow("three books") << 3 << 200 << false << true;
        QTest::newRow("no books") << 0 << 200 << false << false;
        QTest::newRow("error status, taken as none") << 3 << 500 << false << false;
        QTest::newRow("failed") << 3 << 200 << true << false;
    }

    void recentBooksShowWhenTheyArrive()
    {
        QFETCH(int, count);
        QFETCH(int, status);
        QFETCH(bool, malformed);
        QFETCH(bool, sectionShown);
        m_catalogue->recentCount = count;
        m_catalogue->recentStatus = status;
        m_catalogue->recentMalformed = malformed;
        auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "popularRow"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(app->answeredTo(recentPath), 1, 30000);
        QmlTestApp::deliverQueued();
        QCOMPARE(m_catalogue->recentRequests(), 1);
        QCOMPARE(shown(*app, "recentSection"), sectionShown);
        if (sectionShown) {
            QCOMPARE(rowCount(*app, "recentRow"), count);
            QTRY_COMPARE_WITH_TIMEOUT(firstTitleIn(*app, "recentRow"), QStringLiteral("Reciente 1"), 30000);
        }
    }

    void pullingDownReloadsCatalogueThenRecentBooks()
    {
        auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "recentSection"), 30000);
        QCOMPARE(rowCount(*app, "recentRow"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(startedUp(*app), 30000);
        const int listingsBefore = m_catalogue->listingRequests();
        m_server->clearRequests();
        m_catalogue->recentCount = 5;
        m_catalogue->recentDelayMs = 300;

        QQuickItem* list = app->find("homeList");
        const QPointF top = list->mapToScene(QPointF(list->width() / 2, 40));
        app->drag(top, QPointF(0, 300));
        QTRY_VERIFY_WITH_TIMEOUT(app->find("homeRefresh")->property("refreshing").toBool(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->recentRequests(), 1, 30000);
        // The recent books are asked for only after the catalogue's first page has arrived, and the
        // section keeps the earlier books until the new ones are in.
        QCOMPARE(m_catalogue->listingRequests(), 1);
        // (Cards of Archive books ask for their item images meanwhile.)
        QList<QByteArray> catalogueCalls;
        for (const auto& request : m_server->requests())
            if (!request.path.startsWith("/services/img/"))
                catalogueCalls << request.path;
        QCOMPARE(catalogueCalls.value(0), QByteArray("/advancedsearch.php"));
        QCOMPARE(rowCount(*app, "recentRow"), 3);
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(*app, "recentRow"), 5, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("homeRefresh")->property("refreshing").toBool(), 30000);
        QVERIFY(listingsBefore >= 1);
    }

    void failedRefreshKeepsTheRecentBooks()
    {
        auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "recentSection"), 30000);
        m_catalogue->recentMalformed = true;
        QQuickItem* list = app->find("homeList");
        app->drag(list->mapToScene(QPointF(list->width() / 2, 40)), QPointF(0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->recentRequests(), 2, 30000);
        // The refresh ends once the failed answer is taken in and the first page has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(app->answeredTo(recentPath), 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("homeRefresh")->property("refreshing").toBool(), 30000);
        QVERIFY(shown(*app, "recentSection"));
        QCOMPARE(rowCount(*app, "recentRow"), 3);
    }

    void comingBackReloadsOnlyOnTablets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("reloads");
        QTest::newRow("phone") << QSize(400, 800) << 0;
        QTest::newRow("tablet") << QSize(1280, 800) << 1;
    }

    void comingBackReloadsOnlyOnTablets()
    {
        QFETCH(QSize, size);
        QFETCH(int, reloads);
        auto app = start(size);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "recentSection"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(startedUp(*app), 30000);
        QmlTestApp::deliverQueued();
        const int made = app->requestsMade();
        const int listings = m_catalogue->listingRequests();
        const int recents = m_catalogue->recentRequests();
        for (const auto& [item, screen] :
             {std::pair("navigationItem1", "explorePage"), std::pair("navigationItem0", "homePage")}) {
            app->click(app->find(item, true));
            QTRY_VERIFY_WITH_TIMEOUT(shown(*app, screen), 30000);
        }
        // Home's reload is deferred until it is built.
        QmlTestApp::deliverQueued();
        QCOMPARE(app->requestsMade(), made + 2 * reloads);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->recentRequests(), recents + reloads, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), listings + reloads, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "recentSection"), 30000);
    }

    void tappingACardOpensTheBook()
    {
        auto app = start();
        // Both start-up loads must have settled, or the second could replace the tapped book.
        QTRY_VERIFY_WITH_TIMEOUT(startedUp(*app), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "popularRow"), 30000);
        QQuickItem* title = QmlTestApp::findIn(app->find("popularRow"), "cardTitle", true);
        app->click(title);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "bookPage"), 30000);
        QCOMPARE(app->evaluate("Catalog.books.at(0).same(navigation.currentItem.book)").toBool(), true);
    }
};

QTEST_MAIN(HomeTest)
#include "test_qml_home.moc"
