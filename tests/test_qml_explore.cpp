// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qml_test_app.h"
#include "test_http_server.h"

#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Drives the explore screen of the real QML interface against a local HTTP server and checks what
// the user sees as well as which requests go out. A test usually gets a running app from start(),
// acts on items found by name, then waits for the fake catalogue to record a listing and for the
// catalogue state to settle. Requests are counted on two sides: requestsMade() in the app at once,
// listingRequests() on the server only after the request arrives. Tests compare the first directly
// and poll for the second. The QML plugin is linked statically, so it has to be imported here
// before the engine can find its types.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {
// The Internet Archive search expression of a request.
QString archiveExpression(const TestRequest& request)
{
    // QUrlQuery leaves a plus sign alone, so form-encoded spaces are turned back by hand. This has
    // to precede decoding: an encoded plus, %2B, is still distinct at this point and survives as a
    // real plus. "q=a+AND+b" thus yields "a AND b".
    QString query = QString::fromLatin1(request.query);
    query.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(query).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

// What remains of the expression when no text and no category narrow it. Tests compare for
// equality, so a leftover search term makes them fail.
const QString spanishOnlyExpression = QStringLiteral("collection:librivoxaudio AND language:spa");
} // namespace

// A failing QVERIFY or QCOMPARE returns from the test function at once. Each test therefore holds
// its app in a local unique_ptr, which destroys it on every path before cleanup() takes the server
// down.
class ExploreTest : public QObject {
    Q_OBJECT

private:
    // Declared before the catalogue, which is built on a reference to it, so that implicit
    // destruction also runs in the right order.
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;

    // The app on the explore screen, once its first page has arrived.
    std::unique_ptr<QmlTestApp> start(QSize size = QSize(400, 800))
    {
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl());
        // The check macros return without a value and cannot be used in a function that returns a
        // pointer. Failures here are only logged, and the calling test goes on to its own checks.
        if (!app->load(size))
            qWarning("%s", qPrintable(app->errorText()));
        app->click(app->find("navigationItem1", true));
        if (!QTest::qWaitFor([&] { return settled(*app); }))
            qWarning("the first page did not arrive");
        // The list lays out its new rows when the window next draws; until then its content height
        // is stale, and a scroll set from the test would be measured against it.
        app->waitForFrame();
        // Server-side counts start from zero for the test, so a listing count of 1 means one
        // request caused by the test itself. The app's own counter is not reset here, which is why
        // tests read it first and compare against that value.
        m_server->clearRequests();
        return app;
    }

    static bool settled(QmlTestApp& app)
    {
        // The page check keeps the moment before the first load starts from passing as settled.
        // After a later action the page number may still be that of the previous result, so
        // callers also wait for a new listing or another sign of the new load.
        return !app.evaluate("Catalog.state.isLoading || Catalog.state.isLoadingMore").toBool() &&
               app.evaluate("Catalog.state.currentPage").toInt() >= 1;
    }

    // Whether a page is loading, once what the screen deferred has run: a load marks the state the
    // moment it starts.
    static bool loading(QmlTestApp& app)
    {
        // Without this, a load still waiting in the event queue would be missed, and a "nothing
        // was requested" check would pass too early.
        QmlTestApp::deliverQueued();
        return app.evaluate("Catalog.state.isLoading || Catalog.state.isLoadingMore").toBool();
    }

    static bool shown(QmlTestApp& app, const char* name) { return QmlTestApp::isShown(app.find(name)); }
    static QString text(QmlTestApp& app, const char* name)
    {
        return app.find(name)->property("text").toString();
    }

    void submit(QmlTestApp& app, const QString& typed)
    {
        // The flag makes type() submit as well; searchRunsOnSubmitOnly leaves it out and presses
        // Return itself.
        app.click(app.find("searchField", true));
        app.type(typed, true);
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so catalogue
    // settings such as page sizes or a hanging listing never carry over.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_catalogue = std::make_unique<FakeCatalogue>(*m_server);
    }

    void cleanup()
    {
        // The catalogue goes first because it refers to the server.
        m_catalogue.reset();
        m_server.reset();
    }

    void searchRunsOnSubmitOnly()
    {
        auto app = start();
        QCOMPARE(app->find("searchField")->property("placeholderText").toString(),
                 QStringLiteral("Buscar audiolibros..."));
        QVERIFY(!shown(*app, "clearSearchButton"));
        const int made = app->requestsMade();
        app->click(app->find("searchField", true));
        app->type(QStringLiteral("Pérez Galdós "));
        // loading() runs deferred work first, so a search triggered by typing would show up here
        // and in the unchanged count below.
        QVERIFY(!loading(*app));
        QCOMPARE(app->requestsMade(), made);
        QVERIFY(shown(*app, "clearSearchButton"));

        QTest::keyClick(app->window(), Qt::Key_Return);
        // Compared without waiting: the request must have been made by the time the key event
        // returns. Only its arrival at the server needs a poll.
        QCOMPARE(app->requestsMade(), made + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        // The text goes out exactly as typed, trailing space included.
        QCOMPARE(app->evaluate("Catalog.state.searchQuery").toString(), QStringLiteral("Pérez Galdós "));
        QVERIFY(archiveExpression(m_catalogue->listings().first()).contains(QStringLiteral("Pérez Galdós")));
    }

    void clearingOrSubmittingEmptyLoadsWithoutQuery_data()
    {
        QTest::addColumn<bool>("useClearButton");
        QTest::newRow("clear button") << true;
        QTest::newRow("empty submit") << false;
    }

    void clearingOrSubmittingEmptyLoadsWithoutQuery()
    {
        QFETCH(bool, useClearButton);
        auto app = start();
        submit(*app, QStringLiteral("Quijote"));
        // The listing count rules out the settled state left over from the first page; settled()
        // then confirms that the answer was taken in.
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->listingRequests() == 1 && settled(*app), 30000);
        m_server->clearRequests();

        if (useClearButton) {
            app->click(app->findNamed("Borrar la búsqueda"));
        } else {
            QQuickItem* field = app->find("searchField", true);
            // The text is emptied directly, without the clear button. The click then gives the
            // field focus so that Return reaches it.
            field->setProperty("text", QString());
            app->click(field);
            QTest::keyClick(app->window(), Qt::Key_Return);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        QCOMPARE(archiveExpression(m_catalogue->listings().first()), spanishOnlyExpression);
        QCOMPARE(text(*app, "searchField"), QString());
        QVERIFY(!shown(*app, "clearSearchButton"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 30000);
        QCOMPARE(app->evaluate("Catalog.state.searchQuery").toString(), QString());
        // The reload must replace the rows of the earlier searches; appended pages would push the
        // count past 50.
        QCOMPARE(app->evaluate("Catalog.books.count").toInt(), 50);
    }

    void spanishOnlyChipTogglesTheSource()
    {
        auto app = start();
        QQuickItem* chip = app->find("spanishOnlyChip", true);
        QCOMPARE(chip->property("text").toString(), QStringLiteral("Solo español"));
        QVERIFY(chip->property("selected").toBool());

        app->click(chip);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        QVERIFY(!chip->property("selected").toBool());
        // Switching the chip off changes the service that is asked, not just the language filter,
        // so the request is recognised by its path instead of by an archive expression.
        QVERIFY(m_catalogue->listings().first().path.startsWith("/api/feed/audiobooks/title/"));
    }

    void categoryChipsSelectAndReselectNothing()
    {
        auto app = start();
        const QStringList labels{"Todos",     "Ficción", "Clásicos",  "Aventura", "Historia", "Ciencia",
                                 "Filosofía", "Poesía",  "Biografía", "Religión", "Infantil"};
        QQuickItem* strip = app->find("categoryStrip", true);
        QCOMPARE(strip->property("count").toInt(), labels.size());
        QVERIFY(app->find("categoryChip_all", true)->property("selected").toBool());

        // Bring the chip into view; the strip scrolls sideways.
        QMetaObject::invokeMethod(strip, "positionViewAtIndex", Q_ARG(int, 4), Q_ARG(int, 0));
        // Index 4 is "Historia", counting from zero in the labels above, and mode 0 is Beginning.
        // The strip may not have created that chip yet, so the wait looks it up again each time
        // and tests for null before using its geometry.
        QQuickItem* history = nullptr;
        // Existing is not enough, as a view can hold items outside its visible area. The chip's
        // centre, mapped into the strip, has to lie within the strip's bounds before it is
        // clicked.
        QTRY_VERIFY_WITH_TIMEOUT((history = app->find("categoryChip_history", true)) &&
                                     QRectF(0, 0, strip->width(), strip->height())
                                         .contains(history->mapToItem(
                                             strip, QPointF(history->width() / 2, history->height() / 2))),
                                 30000);
        QCOMPARE(history->property("text").toString(), QStringLiteral("Historia"));
        app->click(history);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        QVERIFY(history->property("selected").toBool());
        QVERIFY(!app->find("categoryChip_all", true)->property("selected").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 30000);

        // Taken only after the first selection has settled, so that any difference afterwards
        // comes from the second click.
        const int made = app->requestsMade();
        app->click(history);
        QVERIFY(!loading(*app));
        QCOMPARE(app->requestsMade(), made);
        QCOMPARE(m_catalogue->listingRequests(), 1);
        QVERIFY(history->property("selected").toBool());
    }

    void countTextCountsLoadedBooks_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QString>("first");
        QTest::newRow("one book") << QList<int>{1} << "1 libro";
        // The second page of 20 brings the total to 50 + 20 = 70, which the test checks after
        // scrolling.
        QTest::newRow("a full page") << QList<int>{50, 20} << "50 libros";
    }

    void countTextCountsLoadedBooks()
    {
        QFETCH(QList<int>, pages);
        QFETCH(QString, first);
        // Has to be set before start(), which already requests the first page.
        m_catalogue->pageSizes = pages;
        auto app = start(QSize(400, 800));
        QCOMPARE(text(*app, "countText"), first);
        QVERIFY(shown(*app, "countText"));
        if (pages.size() > 1) {
            // Further pages add to the count.
            QQuickItem* list = app->find("resultList", true);
            // A position equal to the full content height lies beyond the last scroll position, so
            // it is near enough to the end whatever the row height. It relies on the frame start()
            // waited for, since a stale height could fall short.
            list->setProperty("contentY", list->property("contentHeight").toReal());
            QTRY_COMPARE_WITH_TIMEOUT(text(*app, "countText"), QStringLiteral("70 libros"), 30000);
        }
    }

    void resultAreaShowsOneOfThreeStates()
    {
        m_catalogue->hangListings = true;
        // start() cannot be used while listings hang, because it waits for a first page that never
        // arrives.
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl());
        QVERIFY(app->load());
        app->click(app->find("navigationItem1", true));
        // Loading: the spinner alone, and no count.
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "resultsLoading"), 30000);
        QVERIFY(!shown(*app, "resultsMessage"));
        QVERIFY(!shown(*app, "resultList"));
        QVERIFY(!shown(*app, "countText"));
        // Dropping the app ends the hanging load with it; the next case begins with a fresh app
        // and catalogue state.
        app.reset();

        // Nothing found.
        m_catalogue->hangListings = false;
        // One page with no books. It still counts as loaded, so start() returns normally and the
        // empty message can be checked straight away.
        m_catalogue->pageSizes = {0};
        app = start();
        QVERIFY(shown(*app, "resultsMessage"));
        QCOMPARE(text(*app, "resultsMessage"), QStringLiteral("No se encontraron audiolibros"));
        QVERIFY(!shown(*app, "resultsLoading"));

        // A failed search shows its error text, with "Reintentar", which asks for the same search again.
        m_catalogue->listingStatus = 503;
        submit(*app, QStringLiteral("Lazarillo"));
        // settled() says nothing about success, so the error flag is needed to tell the failed
        // search from the empty result before it.
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app) && app->evaluate("Catalog.state.hasError").toBool(), 30000);
        QVERIFY(!shown(*app, "resultsMessage"));
        QVERIFY(shown(*app, "resultsError"));
        QCOMPARE(text(*app, "resultsErrorText"), app->evaluate("Catalog.state.error").toString());
        QCOMPARE(text(*app, "resultsErrorText"), QStringLiteral("Error en Internet Archive: 503"));
        // The server recovers before the retry, and the log is cleared so that the count of 1
        // below covers the retry alone. The search term must come from the app's state, as nothing
        // is typed again.
        m_catalogue->listingStatus = 200;
        m_catalogue->pageSizes = {50};
        m_server->clearRequests();
        app->click(app->findNamed(QStringLiteral("Reintentar")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "resultList") && settled(*app), 30000);
        QVERIFY(!shown(*app, "resultsError"));
        QCOMPARE(m_catalogue->listingRequests(), 1);
        QVERIFY(archiveExpression(m_catalogue->listings().first()).contains(QStringLiteral("Lazarillo")));
        QCOMPARE(text(*app, "searchField"), QStringLiteral("Lazarillo"));
    }

    // The field shows the query that filters the list whenever it is built anew: after a resize
    // across the layout threshold, and after a tab switch on the wide layout, which rebuilds the
    // screen. The query does not filter behind an empty field, so switching "Solo español" off
    // still searches for what the field shows.
    void theFieldShowsTheQueryInForce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("resizeTo");
        QTest::newRow("phone to wide") << QSize(400, 800) << QSize(1280, 800);
        QTest::newRow("wide to phone") << QSize(1280, 800) << QSize(400, 800);
        QTest::newRow("wide, tab switch") << QSize(1280, 800) << QSize();
    }

    void theFieldShowsTheQueryInForce()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, resizeTo);
        auto app = start(size);
        submit(*app, QStringLiteral("Quijote"));
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->listingRequests() == 1 && settled(*app), 30000);
        // A default-constructed QSize is invalid, which marks the row that switches tabs instead
        // of resizing.
        if (resizeTo.isValid()) {
            app->resize(resizeTo);
        } else {
            app->click(app->find("navigationItem0", true));
            // Waiting until the explore page no longer exists proves that it was destroyed.
            // Otherwise the old field could simply reappear with its text, and rebuilding would go
            // untested.
            QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "homePage") && !app->find("explorePage"), 30000);
            app->click(app->find("navigationItem1", true));
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "explorePage") && shown(*app, "searchField"), 30000);
        QCOMPARE(text(*app, "searchField"), QStringLiteral("Quijote"));
        QVERIFY(shown(*app, "clearSearchButton"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 30000);

        // (A layout switch rebuilds home, which loads the first page again, with the same query.)
        const auto lastListing = [&] {
            // The latest listing is used because a rebuilt home screen may add requests of its
            // own, which makes counts and first entries unreliable. With no listing yet the empty
            // path matches no prefix, so the wait goes on.
            const QList<TestRequest> listings = m_catalogue->listings();
            return listings.isEmpty() ? QByteArray() : listings.last().path;
        };
        app->click(app->find("spanishOnlyChip", true));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app) && lastListing().startsWith("/api/feed/"), 30000);
        // %5E is an encoded caret in front of the query, so the full path shows that the search
        // text survived both the rebuild and the change of source.
        QCOMPARE(lastListing(), QByteArray("/api/feed/audiobooks/title/%5EQuijote"));
        QCOMPARE(text(*app, "searchField"), QStringLiteral("Quijote"));

        // Cleared, the query is gone everywhere: the next load searches for nothing.
        app->click(app->findNamed("Borrar la búsqueda"));
        // The suffix is what tells the new listing apart: the earlier "Quijote" request has the
        // same /api/feed/ prefix and would satisfy a looser check.
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app) && lastListing().endsWith("%5Eall"), 30000);
        QCOMPARE(app->evaluate("Catalog.searchText").toString(), QString());
        QCOMPARE(text(*app, "searchField"), QString());
    }

    void scrollingNearTheEndLoadsTheNextPageOnce()
    {
        // Further pages must exist, or the list would have no reason to load while scrolling.
        m_catalogue->pageSizes = {50, 50, 50};
        auto app = start();
        QQuickItem* list = app->find("resultList", true);
        QCOMPARE(app->evaluate("Catalog.books.count").toInt(), 50);
        QCOMPARE(m_catalogue->listingRequests(), 0);

        // Far from the end: nothing.
        const int made = app->requestsMade();
        list->setProperty("contentY", 400.0);
        QVERIFY(!loading(*app));
        QCOMPARE(app->requestsMade(), made);

        // Within 300 of the end: the next page, and only once while it loads.
        m_catalogue->hangListings = true;
        // The furthest regular scroll position. With a content height of 5000 and a list 700 high
        // it is 4300; scrolling to 4050 leaves 250 below the view, inside the 300 limit.
        const qreal end = list->property("contentHeight").toReal() - list->height();
        list->setProperty("contentY", end - 250);
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        // The page 2 request is still unanswered, so these two moves nearer the end meet a load in
        // progress and must not start another.
        list->setProperty("contentY", end - 100);
        list->setProperty("contentY", end);
        QVERIFY(loading(*app));
        QCOMPARE(app->requestsMade(), made + 1);
        QCOMPARE(m_catalogue->listingRequests(), 1);
        QVERIFY(archiveExpression(m_catalogue->listings().first()) == spanishOnlyExpression);
        QVERIFY(m_catalogue->listings().first().query.contains("page=2"));
    }

    void trailingItemLoadsPagesThatDoNotFillTheList()
    {
        m_catalogue->pageSizes = {50, 50, 10};
        // The first page fits the window, so nothing scrolls.
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl());
        // The window is tall enough to show a whole page of 50, so scrolling cannot be what
        // triggers the next load.
        QVERIFY(app->load(QSize(400, 12000)));
        app->click(app->find("navigationItem1", true));
        // All three pages have to arrive unprompted: 50, then 100, then 110.
        QTRY_COMPARE_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt(), 110, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 30000);
        // Confirms that the list never moved from its top, which leaves the trailing item as the
        // trigger.
        QVERIFY(app->find("resultList")->property("contentY").toReal() <= 0);
        // After the last page there is no trailing spinner, and no further request.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(*app, "trailingSpinner"), 30000);
        QCOMPARE(app->evaluate("Catalog.state.hasMore").toBool(), false);
        const int requests = m_catalogue->listingRequests();
        // Both counters are read once the last page is in; loading() then gives any deferred
        // request a chance to appear before they are compared again.
        const int made = app->requestsMade();
        QVERIFY(!loading(*app));
        QCOMPARE(app->requestsMade(), made);
        QCOMPARE(m_catalogue->listingRequests(), requests);
    }

    void pullingDownReloadsTheFirstPage()
    {
        m_catalogue->pageSizes = {3};
        auto app = start();
        // The drag starts 20 below the top edge at half the width, inside the list, and moves 300
        // straight down.
        QQuickItem* list = app->find("resultList", true);
        // A short list can still be pulled.
        app->drag(list->mapToScene(QPointF(list->width() / 2, 20)), QPointF(0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->listingRequests(), 1, 30000);
        QCOMPARE(archiveExpression(m_catalogue->listings().first()), spanishOnlyExpression);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("exploreRefresh")->property("refreshing").toBool(), 30000);
        // Three and not six: the refresh replaces the rows instead of adding the same page again.
        QCOMPARE(app->evaluate("Catalog.books.count").toInt(), 3);
    }

    void tappingABookOpensIt()
    {
        auto app = start();
        // Searching inside the result list keeps a card of the same name elsewhere in the app from
        // being picked.
        QQuickItem* card = QmlTestApp::findIn(app->find("resultList", true), "compactCard", true);
        app->click(card);
        QTRY_VERIFY_WITH_TIMEOUT(shown(*app, "bookPage"), 30000);
        QCOMPARE(app->evaluate("navigation.currentItem.book.title").toString(), QStringLiteral("Libro 1"));
    }
};

// Supplies main(), which creates the application object and runs the private slots. The moc
// include after it is needed because a Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(ExploreTest)
#include "test_qml_explore.moc"
