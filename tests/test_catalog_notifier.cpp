// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/catalog_notifier.h"
#include "services/archive_api.h"
#include "services/database_service.h"
#include "services/librivox_api.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Runs the catalogue of a whole AppRoot against a local HTTP server and a real SQLite cache in a
// temporary folder. A test sets `answer` to shape what the server returns, starts a load, a search
// or a change of category or mode, and then checks the requests received, the state and list
// model, and the ids in the cache file. The server, the folder and the app are shared members,
// built anew before a test or data row and torn down after it. Operations are either waited for
// with syncWait or left running on purpose, so that two of them overlap. The plugin import makes
// `import Quillora` work in the QML test at the end.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

using namespace std::chrono_literals;

namespace {

// A query parameter as the server received it, form-decoded.
QString queryValue(const TestRequest& request, const QByteArray& key)
{
    // The raw query is split before anything is decoded, so an encoded separator stays inside its
    // value: in `q=a%26b&page=2` the key `q` gives `a&b`.
    for (const QByteArray& pair : request.query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (QByteArray::fromPercentEncoding(pair.left(equals)) != key)
            continue;
        QByteArray value = pair.mid(equals + 1);
        // Plus signs must become spaces before percent-decoding. `a+b%2Bc` gives `a b+c`; in the
        // other order the encoded plus would turn into a space too.
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    // A missing key gives a null string, which toInt() turns into 0, so the default answer treats
    // a request with no offset as one for the first page.
    return QString();
}

// A LibriVox answer with books "<prefix><first>" … "<prefix><first + count - 1>".
TestResponse librivoxPage(const QByteArray& prefix, int first, int count, int delayMs = 0)
{
    // The ids run on from `first`: 50 books from offset 50 are 50 to 99. A count of 0 gives a
    // valid answer with an empty list, not a failure.
    QByteArrayList books;
    for (int i = first; i < first + count; ++i)
        books << R"({"id":")" + prefix + QByteArray::number(i) + R"(","title":"Libro )" +
                     QByteArray::number(i) + R"("})";
    TestResponse response = TestResponse::json(R"({"books":[)" + books.join(',') + "]}");
    // The delay travels with the answer and nothing sleeps here, so a test can start other
    // operations while this answer is pending.
    response.delayMs = delayMs;
    return response;
}

// An Internet Archive search answer with documents "<prefix>0" … "<prefix><count - 1>".
TestResponse archivePage(const QByteArray& prefix, int count, int delayMs = 0)
{
    // The numbering restarts at 0 in every answer, so callers that need distinct pages put the
    // page number in the prefix: `ia-p2-` gives `ia-p2-0` to `ia-p2-49`.
    QByteArrayList docs;
    for (int i = 0; i < count; ++i)
        docs << R"({"identifier":")" + prefix + QByteArray::number(i) + R"(","title":"Obra"})";
    TestResponse response = TestResponse::json(R"({"response":{"docs":[)" + docs.join(',') + "]}}");
    response.delayMs = delayMs;
    return response;
}

// The body is valid JSON, so it is the status alone that marks the answer as a failure.
TestResponse failing(int status, int delayMs = 0)
{
    TestResponse response = TestResponse::json("{}", status);
    response.delayMs = delayMs;
    return response;
}

// Keeps the order of the list, which callers rely on when they compare a slice or the first id.
QStringList idsOf(const QList<AudiobookPtr>& books)
{
    QStringList ids;
    for (const AudiobookPtr& book : books)
        ids << book->id;
    return ids;
}

// Builds books to put in the cache directly, without a request. Their prefix tells them apart from
// books the server sent.
QList<AudiobookPtr> someBooks(const QString& prefix, int count)
{
    QList<AudiobookPtr> books;
    for (int i = 0; i < count; ++i) {
        Audiobook book;
        book.id = prefix + QString::number(i);
        book.title = QStringLiteral("Guardado");
        books << makeAudiobook(std::move(book));
    }
    return books;
}

// The ids in the cache file, read through a connection of the test's own.
QStringList cachedIds(const QString& path)
{
    QStringList ids;
    {
        // The query and the connection handle live in this inner block because Qt requires them to
        // be gone before removeDatabase() is called for their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        db.open();
        // The rows come in no set order, so callers only count the ids or look for one of them.
        QSqlQuery query(QStringLiteral("SELECT id FROM catalog_cache"), db);
        while (query.next())
            ids << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around every test function
// and every data row, so no state carries over between rows.
class CatalogNotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<TestHttpServer> server;
    // Declared after the folder and the server, so it is also destroyed before them if cleanup()
    // has not already done so.
    std::unique_ptr<AppRoot> app;
    // Answers every request; tests replace it. By default: full pages everywhere, LibriVox ids
    // counting from the offset, Internet Archive ids naming the page.
    TestHttpServer::Handler answer;

    // Looked up through `app` at every call because a test may replace the app; a reference kept
    // from the earlier one would dangle.
    CatalogNotifier& catalog() { return app->catalog(); }
    // Needs a live app. A test that reads the cache after the app is gone has to copy the path
    // first.
    QString cachePath() { return app->databaseService().filePath(); }

    // Lets operations that were started without waiting settle.
    void waitUntilIdle()
    {
        // Both flags count: a further page can still be on its way after a new first page has been
        // shown.
        QTRY_VERIFY_WITH_TIMEOUT(!catalog().state().isLoading() && !catalog().state().isLoadingMore(), 30000);
    }

    // Leaves Spanish-only mode and waits for the reload that starts.
    void useLibrivox()
    {
        // This toggles and does not set, so it reaches LibriVox only from the initial Spanish-only
        // state; a second call would switch back.
        catalog().toggleSpanishOnly();
        waitUntilIdle();
        // Forgets the request of that reload so callers count from zero. The 50 books it loaded
        // stay in the state and in the cache.
        server->clearRequests();
    }

private slots:
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        server = std::make_unique<TestHttpServer>();
        answer = [](const TestRequest& request) {
            if (request.path == "/advancedsearch.php")
                return archivePage("ia-p" + queryValue(request, "page").toUtf8() + "-", 50);
            // The trailing slash matters: the path of the recent books, `/api/feed/audiobooks`,
            // does not match and gets the 404 below, as would any wrongly built address.
            if (request.path.startsWith("/api/feed/audiobooks/"))
                return librivoxPage("", queryValue(request, "offset").toInt(), 50);
            return failing(404);
        };
        // The handler reads `answer` at each request, so assigning a new one takes effect at once
        // without registering it again.
        server->fallback([this](const TestRequest& request) { return answer(request); });
        // Both catalogues get the same server address; the handlers tell them apart by path. The
        // server has to exist first, since its address goes into the configuration.
        app =
            std::make_unique<AppRoot>(Config::underRoot(root->path(), server->baseUrl(), server->baseUrl()));
    }

    void cleanup()
    {
        // The app ends first, while the server it talks to and the folder with its database still
        // exist.
        app.reset();
        server.reset();
        root.reset();
    }

    void holderUsesTheAppsServicesAndStartsIdle()
    {
        CatalogNotifier& first = app->catalog();
        // Compares addresses: the notifier must hold the app's own service objects, not others
        // like them.
        QCOMPARE(&first.librivoxApi(), &app->librivoxApi());
        QCOMPARE(&first.archiveApi(), &app->archiveApi());
        QCOMPARE(&first.databaseService(), &app->databaseService());

        const CatalogState& state = first.state();
        QVERIFY(state.books().isEmpty());
        QVERIFY(!state.isLoading());
        QVERIFY(!state.isLoadingMore());
        QVERIFY(!state.hasError());
        QVERIFY(state.spanishOnly());
        QCOMPARE(state.searchQuery(), QString());
        QCOMPARE(state.selectedCategoryId(), QStringLiteral("all"));
        QCOMPARE(state.currentPage(), 1);
        // More pages are expected before anything has loaded, so this flag alone does not mean
        // that a list is there.
        QVERIFY(state.hasMore());
        QVERIFY(server->requests().isEmpty()); // loads nothing by itself
    }

    void copyKeepsWhatIsNotGivenAndClearsErrorOnlyOnRequest()
    {
        // Starts from a state with both an error and a page number, so the copies below show which
        // fields survive when they are not named.
        const CatalogState failed =
            CatalogState().copyWith({.error = QStringLiteral("falló"), .currentPage = 3});
        const CatalogState kept = failed.copyWith({.isLoading = true});
        QCOMPARE(kept.error(), std::optional<QString>(QStringLiteral("falló")));
        QCOMPARE(kept.currentPage(), 3);
        QVERIFY(kept.spanishOnly());
        // clearError wins even over an error given in the same call.
        QVERIFY(!failed.copyWith({.error = QStringLiteral("otro"), .clearError = true}).hasError());
        // An id that matches no category, here one with a capital letter, resolves to the `all`
        // category.
        QCOMPARE(
            CatalogState().copyWith({.selectedCategoryId = QStringLiteral("Poetry")}).selectedCategory().id,
            QStringLiteral("all"));
    }

    // Each row gives the mode, category and text to set up, then the exact encoded path expected.
    // expectedQ stays empty for LibriVox rows, where the path carries the whole choice.
    void firstPageAsksTheRightCatalogue_data()
    {
        QTest::addColumn<bool>("spanishOnly");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("expectedQ"); // Internet Archive only

        const QString base = QStringLiteral("collection:librivoxaudio AND language:spa");
        QTest::newRow("initial state") << true << "all"
                                       << "" << QByteArray("/advancedsearch.php") << base;
        // The typed text goes in parentheses so that its OR binds only its own words. Without them
        // the OR would split the whole expression, and matches outside the collection and language
        // terms could come back.
        QTest::newRow("spanish, subject and text")
            << true << "classics"
            << "\"don\" OR quijote" << QByteArray("/advancedsearch.php")
            << base + " AND subject:\"classic literature\" AND (\"don\" OR quijote)";
        QTest::newRow("librivox, all") << false << "all"
                                       << "" << QByteArray("/api/feed/audiobooks/title/%5Eall") << "";
        QTest::newRow("librivox, genre") << false << "history"
                                         << "" << QByteArray("/api/feed/audiobooks/genre/History") << "";
        // The genre is one path segment, so its spaces and ampersand are encoded: `Action &
        // Adventure` becomes `Action%20%26%20Adventure`.
        QTest::newRow("librivox, genre needing escapes")
            << false << "adventure"
            << "" << QByteArray("/api/feed/audiobooks/genre/Action%20%26%20Adventure") << "";
        // The text decides the path alone, yet the state keeps the category, as the shared checks
        // at the end of the test confirm.
        QTest::newRow("librivox, text overrides genre")
            << false << "history"
            << "don quijote" << QByteArray("/api/feed/audiobooks/title/%5Edon%20quijote") << "";
        QTest::newRow("librivox, unknown category is all")
            << false << "nope"
            << "" << QByteArray("/api/feed/audiobooks/title/%5Eall") << "";
    }

    void firstPageAsksTheRightCatalogue()
    {
        QFETCH(bool, spanishOnly);
        QFETCH(QString, category);
        QFETCH(QString, searchText);
        QFETCH(QByteArray, path);
        QFETCH(QString, expectedQ);

        // Mode, category and text are set one after the other, and each change starts a load of
        // its own, so each has to settle before the next.
        if (!spanishOnly)
            useLibrivox();
        // Choosing `all` here would do nothing, since it is already selected and the same choice
        // starts no load.
        if (category != "all") {
            catalog().selectCategory(category);
            waitUntilIdle();
        }
        if (!searchText.isEmpty())
            syncWait(catalog().search(searchText));
        // Only the explicit load below may be counted; it has to combine all the choices made
        // above in a single request.
        server->clearRequests();

        syncWait(catalog().loadInitial());
        QCOMPARE(server->requests().size(), 1);
        const TestRequest& request = server->requests().first();
        QCOMPARE(request.path, path);
        if (spanishOnly) {
            QCOMPARE(queryValue(request, "q"), expectedQ);
            // The two services page differently: Internet Archive by page number from 1, LibriVox
            // by an offset from 0. Both ask for 50 at a time.
            QCOMPARE(queryValue(request, "page"), QStringLiteral("1"));
            QCOMPARE(queryValue(request, "rows"), QStringLiteral("50"));
        } else {
            QCOMPARE(queryValue(request, "offset"), QStringLiteral("0"));
            QCOMPARE(queryValue(request, "limit"), QStringLiteral("50"));
        }
        QCOMPARE(catalog().state().books().size(), 50);
        // The state keeps the id as chosen, even `nope`, which is only treated as `all` when the
        // address is built.
        QCOMPARE(catalog().state().selectedCategoryId(), category);
        QCOMPARE(catalog().state().searchQuery(), searchText);
    }

    // A full page of 50 means there may be more; 49 is the nearest count that means the end.
    void pageSizeDecidesWhetherMoreIsExpected_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("50 books") << 50 << true;
        QTest::newRow("49 books") << 49 << false;
        QTest::newRow("no books") << 0 << false;
    }

    void pageSizeDecidesWhetherMoreIsExpected()
    {
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        // The count is captured by value because `answer` is a member and outlives this function's
        // locals.
        answer = [count](const TestRequest&) { return archivePage("b", count); };

        // The page must be in the cache by the time it is shown.
        QStringList cachedWhenShown;
        bool shown = false;
        connect(&catalog(), &CatalogNotifier::stateChanged, this, [&] {
            // The first signal announces the start of loading and is skipped. `shown` limits the
            // reading of the cache to the first signal after that, the moment the books appear.
            if (!catalog().state().isLoading() && !shown) {
                shown = true;
                cachedWhenShown = cachedIds(cachePath());
            }
        });
        QList<bool> loadingFlags;
        connect(&catalog(), &CatalogNotifier::stateChanged, this,
                [&] { loadingFlags << catalog().state().isLoading(); });

        syncWait(catalog().loadInitial());
        // Exactly two changes: one when loading starts and one carrying the result. An extra
        // signal in between would fail here.
        QCOMPARE(loadingFlags, QList<bool>({true, false}));
        const CatalogState& state = catalog().state();
        QCOMPARE(state.books().size(), count);
        QCOMPARE(catalog().books()->count(), count);
        QCOMPARE(state.hasMore(), hasMore);
        QCOMPARE(state.currentPage(), 1);
        QVERIFY(!state.hasError());
        QCOMPARE(cachedWhenShown.size(), count);
    }

    void furtherPagesAppendWithoutRepeats()
    {
        useLibrivox();
        syncWait(catalog().loadInitial()); // books 0…49
        // The next page repeats ten shown books: 40…89.
        answer = [](const TestRequest& request) {
            // Only offset 50 is shifted back to 40; other offsets get their own page, so the last
            // load, at 90, brings new books.
            const int offset = queryValue(request, "offset").toInt();
            return librivoxPage("", offset == 50 ? 40 : offset, 50);
        };
        server->clearRequests();
        QSignalSpy resets(catalog().books(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(catalog().books(), &QAbstractItemModel::rowsInserted);
        // Holds the shared pointer from before the append, to prove later that the model still has
        // the same object and not an equal copy.
        const AudiobookPtr firstShown = catalog().state().books().first();

        syncWait(catalog().loadMore());
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(queryValue(server->requests().first(), "offset"), QStringLiteral("50"));
        const CatalogState& state = catalog().state();
        // 50 shown plus 50 fetched minus the repeats 40 to 49 leaves 90. The slice below crosses
        // the seam, where 49 must be followed by 50.
        QCOMPARE(state.books().size(), 90);
        QCOMPARE(idsOf(state.books()).mid(48, 4), QStringList({"48", "49", "50", "51"}));
        QVERIFY(state.hasMore()); // counted before de-duplication
        QCOMPARE(state.currentPage(), 2);
        QVERIFY(!state.isLoadingMore());
        // Rows already shown keep their identity: 40 rows were appended, nothing was reset.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserts.size(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row: 50 to 89, the 40 books
        // that were really new.
        QCOMPARE(inserts.first().at(1).toInt(), 50);
        QCOMPARE(inserts.first().at(2).toInt(), 89);
        QCOMPARE(catalog().books()->books().first(), firstShown);
        // The whole fetched page was cached, repeats included.
        QCOMPARE(cachedIds(cachePath()).size(), 90);

        // The next offset is the count after de-duplication.
        syncWait(catalog().loadMore());
        QCOMPARE(queryValue(server->requests().last(), "offset"), QStringLiteral("90"));
        QCOMPARE(catalog().state().currentPage(), 3);
    }

    // Here the next page comes from the page number and not from the number of books shown, so the
    // second request asks for page 2.
    void furtherInternetArchivePageAsksForTheNextPageNumber()
    {
        syncWait(catalog().loadInitial());
        syncWait(catalog().loadMore());
        QCOMPARE(queryValue(server->requests().last(), "page"), QStringLiteral("2"));
        QCOMPARE(catalog().state().books().size(), 100);
        QCOMPARE(catalog().state().books().last()->id, QStringLiteral("ia-p2-49"));
    }

    void failedFirstLoadFallsBackToTheCache_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<int>("books");
        QTest::addColumn<QString>("error");
        const QString archiveError = QStringLiteral("Error en Internet Archive: 503");
        QTest::newRow("empty cache") << "empty" << 0 << archiveError;
        QTest::newRow("30 cached books") << "30" << 30 << QString();
        // One damaged row among 30 spoils the whole fallback: no cached book is shown, and the
        // error is the one from the network, not one about the cache.
        QTest::newRow("unreadable cache row") << "damaged" << 0 << archiveError;
    }

    void failedFirstLoadFallsBackToTheCache()
    {
        QFETCH(QString, cache);
        QFETCH(int, books);
        QFETCH(QString, error);
        if (cache != "empty")
            syncWait(app->databaseService().cacheBooks(someBooks("history-", 30)));
        if (cache == "damaged") {
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
                db.setDatabaseName(cachePath());
                db.open();
                // Leaves JSON that cannot be parsed in a single row. The temporary query is
                // destroyed at the end of the statement, before the connection is removed.
                QSqlQuery(QStringLiteral("UPDATE catalog_cache SET data = '{' WHERE id = 'history-7'"), db);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
        }
        answer = [](const TestRequest&) { return failing(503); };

        syncWait(catalog().loadInitial());
        const CatalogState& state = catalog().state();
        QCOMPARE(state.books().size(), books);
        QVERIFY(!state.isLoading());
        // Cached books have no next page to ask for, so paging stops after a fallback, with or
        // without books.
        QVERIFY(!state.hasMore());
        QCOMPARE(state.errorText(), error);
        QCOMPARE(state.hasError(), !error.isEmpty());
        // Shown in place of the list when there is nothing to show; over cached books, as a notice.
        QCOMPARE(app->notices().count(), books > 0 ? 1 : 0);

        // No further page follows a fallback.
        server->clearRequests();
        syncWait(catalog().loadMore());
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(catalog().state().books().size(), books);
    }

    // A catalogue behind a certificate nobody vouches for: the screens say so, and nothing is shown
    // from it.
    void untrustedCatalogueIsShownAsSuch()
    {
        TestHttpServer tls(TestHttpServer::Security::SelfSignedTls);
        tls.fallback([this](const TestRequest& request) { return answer(request); });
        // The old app is destroyed before the new one is built, because both use the database in
        // the same folder. Assigning directly would have the two alive together for a moment.
        app.reset();
        app = std::make_unique<AppRoot>(Config::underRoot(root->path(), tls.baseUrl(), tls.baseUrl()));
        syncWait(catalog().loadInitial());
        QCOMPARE(catalog().state().errorText(),
                 QStringLiteral("La conexión segura con el servidor no es de confianza."));
        QVERIFY(catalog().state().books().isEmpty());
        // The connection is refused during the TLS handshake, so no HTTP request ever reaches the
        // server.
        QVERIFY(tls.requests().isEmpty());
        // The TLS server is local to this function and would be gone before cleanup() runs, so the
        // app has to end here.
        app.reset();
    }

    void failedSearchShowsItsErrorWithoutFallback()
    {
        // These books are there to be ignored: the list below must stay empty although the cache
        // has something to offer.
        syncWait(app->databaseService().cacheBooks(someBooks("c", 5)));
        useLibrivox();
        answer = [](const TestRequest&) { return failing(500); };
        syncWait(catalog().search(QStringLiteral(" cervantes ")));
        const CatalogState& failed = catalog().state();
        QCOMPARE(failed.searchQuery(), QStringLiteral(" cervantes ")); // kept as typed
        // The text is not trimmed for the request either: the space on each side becomes `%20`,
        // after the encoded `^`.
        QCOMPARE(server->requests().last().path, QByteArray("/api/feed/audiobooks/title/%5E%20cervantes%20"));
        QCOMPARE(failed.errorText(), QStringLiteral("Error al cargar audiolibros: 500"));
        QVERIFY(failed.books().isEmpty());
        // Unlike a failed first load without a search text, a failed search leaves this flag set.
        QVERIFY(failed.hasMore());
        QVERIFY(!failed.isLoading());

        // The next load clears the error as it starts.
        answer = [](const TestRequest&) { return librivoxPage("", 0, 3, 50); };
        // Started but not waited for, so the state can be checked between the start of the load
        // and its answer, which is held back 50 ms.
        auto reload = catalog().loadInitial();
        QVERIFY(catalog().state().isLoading());
        QVERIFY(!catalog().state().hasError());
        syncWait(std::move(reload));
        QCOMPARE(catalog().state().books().size(), 3);
    }

    void loadMoreGuards()
    {
        // While the first page loads.
        answer = [](const TestRequest& request) {
            // The 100 ms delay keeps each page pending long enough for the second loadMore() to
            // arrive during it.
            return archivePage("slow-p" + queryValue(request, "page").toUtf8() + "-", 50, 100);
        };
        auto first = catalog().loadInitial();
        // Finishes without sending anything, which is why the server has seen one request once the
        // first page is in.
        syncWait(catalog().loadMore());
        syncWait(std::move(first));
        QCOMPARE(server->requests().size(), 1);

        // While a further page loads.
        auto more = catalog().loadMore();
        QVERIFY(catalog().state().isLoadingMore());
        syncWait(catalog().loadMore());
        syncWait(std::move(more));
        QCOMPARE(server->requests().size(), 2);

        // A further page that fails stops paging and leaves a notice; its retry asks for that page.
        answer = [](const TestRequest&) { return failing(502); };
        syncWait(catalog().loadMore());
        QCOMPARE(server->requests().size(), 3);
        const CatalogState& state = catalog().state();
        QVERIFY(!state.isLoadingMore());
        // This flag is what blocks the next loadMore(): the request count stays at 3.
        QVERIFY(!state.hasMore());
        QVERIFY(!state.hasError());
        QCOMPARE(state.books().size(), 100);
        QCOMPARE(state.currentPage(), 2);
        syncWait(catalog().loadMore());
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(app->notices().count(), 1);
        QVERIFY(app->notices().latestRetryable());
        // Page 3 gets the prefix `ia-p3-`, which matches no shown id, so all 50 books are added
        // and the total goes from 100 to 150.
        answer = [](const TestRequest& request) {
            return archivePage("ia-p" + queryValue(request, "page").toUtf8() + "-", 50);
        };
        // The retry gets through although hasMore is false. The page number stayed at 2 after the
        // failure, so it asks for page 3 again.
        app->notices().retryLatest();
        QTRY_COMPARE_WITH_TIMEOUT(catalog().state().books().size(), 150, 30000);
        QCOMPARE(queryValue(server->requests().last(), "page"), QStringLiteral("3"));
    }

    void choosingTheSameCategoryDoesNothing()
    {
        syncWait(catalog().loadInitial());
        server->clearRequests();
        QSignalSpy changes(&catalog(), &CatalogNotifier::stateChanged);
        catalog().selectCategory(QStringLiteral("all"));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!catalog().state().isLoading()); // a reload would have begun at once
    }

    void slowAnswerForAnEarlierChoiceNeverReplacesTheCurrentList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("category") << "category";
        QTest::newRow("mode") << "mode";
        QTest::newRow("search text") << "search";
        QTest::newRow("slow failure") << "failure";
    }

    void slowAnswerForAnEarlierChoiceNeverReplacesTheCurrentList()
    {
        QFETCH(QString, change);
        useLibrivox();
        // Bait for the slow failure: if it still fell back to the cache, these three books would
        // replace the current list.
        syncWait(app->databaseService().cacheBooks(someBooks("old-", 3)));
        // The first answer of each pair is slow, the second fast; both are distinguishable.
        answer = [change](const TestRequest& request) {
            // Slowness goes by what is asked, not by order of arrival, since the two requests may
            // reach the server in either order.
            const bool slowOne = request.path.endsWith("genre/History") ||
                                 request.path.endsWith("%5Eprimero") ||
                                 (change == "mode" && request.path != "/advancedsearch.php");
            if (change == "failure" && slowOne)
                return failing(503, 300);
            if (request.path == "/advancedsearch.php")
                return archivePage("fast-", 50);
            return slowOne ? librivoxPage("slow-", 0, 50, 300) : librivoxPage("fast-", 0, 20);
        };
        // The second choice follows at once, without waiting, so its fast answer overtakes the
        // first one's, which takes 300 ms.
        if (change == "category" || change == "failure") {
            catalog().selectCategory(QStringLiteral("history"));
            catalog().selectCategory(QStringLiteral("poetry"));
        } else if (change == "mode") {
            catalog().loadInitial(); // LibriVox, slow
            catalog().toggleSpanishOnly();
        } else {
            catalog().search(QStringLiteral("primero"));
            catalog().search(QStringLiteral("segundo"));
        }
        // Both requests must have reached the server; otherwise there would be no late answer to
        // test.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 2, 30000);
        waitUntilIdle();
        const QStringList fastIds = idsOf(catalog().state().books());
        QVERIFY(!fastIds.isEmpty());
        QVERIFY(fastIds.first().startsWith("fast-"));

        // The slow answer arrives later: it is cached (unless it failed) but changes nothing.
        QSignalSpy changes(&catalog(), &CatalogNotifier::stateChanged);
        // Created after the fast answer was shown, so the one reply it waits for below is the slow
        // one.
        QSignalSpy answered(&app->network(), &QNetworkAccessManager::finished);
        // A failure leaves no trace in the cache, so the finished reply is the only sign that it
        // arrived. A successful page is awaited through its first id in the cache.
        if (change == "failure")
            QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(cachedIds(cachePath()).contains("slow-0"), 30000);
        // Gives the event loop time to deliver a wrong state change, if there were one, before the
        // checks that nothing changed.
        QTest::qWait(20);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(idsOf(catalog().state().books()), fastIds);
        QVERIFY(!catalog().state().hasError());
    }

    void slowFurtherPageForAReplacedListIsDropped()
    {
        syncWait(catalog().loadInitial()); // Internet Archive page 1
        answer = [](const TestRequest& request) {
            if (queryValue(request, "page") == "2")
                return archivePage("late-", 50, 300);
            return archivePage("fresh-", 50);
        };
        auto more = catalog().loadMore();
        // The search may start only once the request for page 2 is out; page 1 and page 2 make
        // two.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 2, 30000);
        syncWait(catalog().search(QStringLiteral("cuentos")));
        QCOMPARE(catalog().state().books().size(), 50);
        QVERIFY(catalog().state().isLoadingMore()); // the earlier page is still on its way

        syncWait(std::move(more));
        const CatalogState& state = catalog().state();
        QCOMPARE(state.books().size(), 50);
        QCOMPARE(state.books().first()->id, QStringLiteral("fresh-0"));
        // The dropped page must leave the new list's page number and hasMore alone and only clear
        // the flag of its own loading.
        QCOMPARE(state.currentPage(), 1);
        QVERIFY(state.hasMore());
        QVERIFY(!state.isLoadingMore());
        QVERIFY(cachedIds(cachePath()).contains("late-0"));

        // Paging goes on for the new list.
        syncWait(catalog().loadMore());
        QCOMPARE(catalog().state().currentPage(), 2);
    }

    void appGoingAwayWhileAPageIsBeingCachedIsSafe()
    {
        // The cache file exists; a connection of the test's own then holds its write lock, so the
        // page that arrives waits in the cache write.
        syncWait(app->databaseService().getCachedBooks());
        const QString path = cachePath();
        QSqlDatabase blocker =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blocker"));
        blocker.setDatabaseName(path);
        QVERIFY(blocker.open());
        // The transaction belongs to the connection and not to the temporary query, so the lock
        // holds until the ROLLBACK below.
        QVERIFY(QSqlQuery(QStringLiteral("BEGIN EXCLUSIVE"), blocker).isActive());

        QSignalSpy answered(&app->network(), &QNetworkAccessManager::finished);
        // The returned result is dropped on purpose: the load has to go on with nobody waiting for
        // it.
        catalog().loadInitial();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
        // The reply reaches the notifier one queued event later.
        QTest::qWait(20);
        // Still loading although the reply is in, because a page is shown only after it has been
        // cached and that write is blocked.
        QVERIFY(catalog().state().isLoading());

        // The write completes while the app goes away; its result is delivered afterwards.
        QVERIFY(QSqlQuery(QStringLiteral("ROLLBACK"), blocker).isActive());
        blocker.close();
        // Lets go of the last handle to the connection, which Qt requires before the name is
        // removed.
        blocker = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("blocker"));
        app.reset();
        // Runs the event loop so that a late result is delivered while the notifier no longer
        // exists. The id checked next proves the write itself was completed.
        QTest::qWait(50);
        QVERIFY(cachedIds(path).contains(QStringLiteral("ia-p1-0")));
    }

    void recentBooksPassThrough()
    {
        answer = [](const TestRequest& request) {
            // An exact match on the path without a trailing slash; any other address would fail
            // and leave no books to compare.
            if (request.path == "/api/feed/audiobooks")
                return librivoxPage("new-", 0, 3);
            return failing(404);
        };
        QSignalSpy changes(&catalog(), &CatalogNotifier::stateChanged);
        const QList<AudiobookPtr> recent = syncWait(catalog().loadRecent());
        QCOMPARE(idsOf(recent), QStringList({"new-0", "new-1", "new-2"}));
        QCOMPARE(queryValue(server->requests().first(), "limit"), QStringLiteral("10"));
        QCOMPARE(changes.size(), 0);
        // Recent books bypass both the state and the cache, so they never turn up in a later
        // fallback.
        QVERIFY(syncWait(app->databaseService().getCachedBooks()).isEmpty());
    }

    void qmlSeesTheCatalogue()
    {
        answer = [](const TestRequest&) { return archivePage("ia-", 50); };
        QQmlEngine engine;
        // Has to come before the component is created, so that `Catalog` in the QML refers to this
        // app's notifier.
        app->attach(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Quillora
            QtObject {
                property bool spanish: Catalog.state.spanishOnly
                property int count: Catalog.books.count
                property string label: Catalog.categories[4].label
                property string firstTitle: count > 0 ? Catalog.books.at(0).title : ""
                property bool loading: Catalog.state.isLoading
                // Read right after asking, before any answer: a refresh indicator shows at once.
                property bool loadingOnReturn: false
                Component.onCompleted: {
                    Catalog.reload()
                    loadingOnReturn = Catalog.state.isLoading
                }
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("spanish").toBool());
        QCOMPARE(object->property("label").toString(), QStringLiteral("Historia"));
        // Assigned once in onCompleted and not bound, so it keeps the value from right after
        // reload() even when loading has ended.
        QVERIFY(object->property("loadingOnReturn").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!object->property("loading").toBool(), 30000);
        QCOMPARE(object->property("count").toInt(), 50);
        QCOMPARE(object->property("firstTitle").toString(), QStringLiteral("Obra"));
    }
};

QTEST_MAIN(CatalogNotifierTest)
#include "test_catalog_notifier.moc"
