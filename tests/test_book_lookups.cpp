// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/book_lookups.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Checks how chapter lists and enriched book records are looked up, held and retried, by running a
// whole AppRoot against a local HTTP server and a temporary folder. Each test builds its own
// Fixture, registers answers on the server, runs lookups, then compares the results and the number
// of requests the server received. That count is what shows whether an answer was held or asked
// for again. Most tests block on syncWait, while the QML one polls the elements as the event loop
// runs. Restarting the app inside a fixture drops what is held in memory but keeps the files on
// disk.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// The tracks are listed out of order on purpose: the expected titles "cap 01", "cap 02" prove
// sorting as well as the cleaning of the file names. The lengths add up to 120 + 60 = 180 seconds,
// and the JPEG becomes the cover; the enrichment test relies on both.
const QByteArray itemWithAudio = R"({"files":[
    {"name":"cap_02.mp3","format":"VBR MP3","length":"120"},
    {"name":"cap_01.mp3","format":"VBR MP3","length":"60"},
    {"name":"portada.jpg","format":"JPEG"}]})";
// A well-formed answer that holds no audio, which has to lead on to the LibriVox sections instead
// of counting as a failure.
const QByteArray itemWithoutAudio = R"({"files":[{"name":"notas.txt","format":"Text"}]})";
const QByteArray librivoxSections =
    R"({"sections":[{"id":"501","title":"Uno","listen_url":"http://h/1.mp3","section_number":"1"},
                    {"id":"502","title":"Dos","listen_url":"http://h/2.mp3","section_number":"2"}]})";

// Absent and empty differ for the optional fields: std::nullopt means the value is unknown, while
// an empty QString is a value that is present. The enrichment test depends on this for the cover.
AudiobookPtr catalogueBook(const QString& id, std::optional<QString> archiveId = std::nullopt,
                           std::optional<QString> cover = std::nullopt,
                           AudiobookSource source = AudiobookSource::librivox)
{
    Audiobook book;
    book.id = id;
    book.title = QStringLiteral("Platero y yo");
    book.archiveIdentifier = std::move(archiveId);
    book.coverUrl = std::move(cover);
    book.source = source;
    return makeAudiobook(book);
}

QStringList titlesOf(const ChapterList& chapters)
{
    QStringList titles;
    for (const Chapter& chapter : chapters)
        titles.append(chapter.title);
    return titles;
}

// An address on which nothing listens, standing for a network that is down.
QUrl deadAddress()
{
    // Listening on port 0 makes the system pick a free port. The number must be read before
    // close(), because a closed server reports port 0; after that, connections to it are refused
    // at once instead of timing out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// The member order matters: app is declared last, so it is destroyed first, while the folder and
// the server it uses still exist.
struct Fixture {
    QTemporaryDir dir;
    TestHttpServer server;
    std::unique_ptr<AppRoot> app;

    explicit Fixture(bool online = true) { start(online); }

    // An app over the same folders and preferences; offline, both catalogues are unreachable.
    void start(bool online)
    {
        // The old app must be gone before the new one is built. Assigning the new pointer alone
        // would construct the second AppRoot while the first still had the same folders open.
        app.reset();
        const QUrl base = online ? server.baseUrl() : deadAddress();
        // Both catalogues share one base address, so tests tell them apart by path: /metadata/ for
        // items and /api/feed/audiotracks for LibriVox sections.
        Config config = Config::underRoot(dir.path(), base, base);
        // Keeps a stalled request from holding up the run, yet stays well above the 200 ms delay
        // that one test puts on its answer.
        config.httpInactivityTimeout = std::chrono::milliseconds(2000);
        // Moves the user profile into the temporary folder, so that a device scan finds only what
        // a test puts under profile/Music.
        config.environment.insert("USERPROFILE", dir.filePath("profile"));
        app = std::make_unique<AppRoot>(config);
    }
};

} // namespace

// Lets the enum be stored in a test data column and fetched back. The macro has to stand outside
// any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(AudiobookSource)

class BookLookupsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs the test of the same name once per row. An empty
    // archiveId stands for a book without one.
    void chaptersComeFromTheRightSource_data()
    {
        QTest::addColumn<QString>("archiveId");
        QTest::addColumn<AudiobookSource>("source");
        QTest::addColumn<int>("metadataStatus");
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<int>("librivoxStatus");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("failureKind"); // -1: the lookup succeeds
        // Requests made by the first lookup, over both catalogues together. An item without audio
        // costs 2: one for the metadata, one for the sections.
        QTest::addColumn<int>("requests");

        const auto librivox = AudiobookSource::librivox;
        const QStringList sections{"Uno", "Dos"};
        QTest::newRow("item with audio files") << "platero" << librivox << 200 << itemWithAudio << 200
                                               << QStringList{"cap 01", "cap 02"} << -1 << 1;
        QTest::newRow("item without audio files")
            << "platero" << librivox << 200 << itemWithoutAudio << 200 << sections << -1 << 2;
        QTest::newRow("item not found")
            << "platero" << librivox << 404 << QByteArray() << 200 << sections << -1 << 2;
        QTest::newRow("no identifier")
            << "" << librivox << 200 << itemWithAudio << 200 << sections << -1 << 1;
        // The LibriVox route would answer this row with 200, so the single request proves that an
        // unreadable item is reported and not covered up by the fallback, unlike a 404.
        QTest::newRow("malformed item fails at once")
            << "platero" << librivox << 200 << QByteArray("{") << 200 << QStringList()
            << int(Failure::Kind::MalformedAnswer) << 1;
        QTest::newRow("LibriVox status fails") << "" << librivox << 200 << QByteArray() << 500
                                               << QStringList() << int(Failure::Kind::ServerStatus) << 1;
        // Both routes would answer, yet no request may be made: for a book with this source, an
        // empty chapter list is a successful result.
        QTest::newRow("known only on this device") << "platero" << AudiobookSource::downloaded << 200
                                                   << itemWithAudio << 200 << QStringList() << -1 << 0;
    }

    void chaptersComeFromTheRightSource()
    {
        QFETCH(QString, archiveId);
        QFETCH(AudiobookSource, source);
        QFETCH(int, metadataStatus);
        QFETCH(QByteArray, metadata);
        QFETCH(int, librivoxStatus);
        QFETCH(QStringList, titles);
        QFETCH(int, failureKind);
        QFETCH(int, requests);

        Fixture f;
        f.server.route("/metadata/platero", TestResponse::json(metadata, metadataStatus));
        f.server.route("/api/feed/audiotracks", TestResponse::json(librivoxSections, librivoxStatus));
        const AudiobookPtr book =
            catalogueBook("77", archiveId.isEmpty() ? std::nullopt : std::optional<QString>(archiveId),
                          std::nullopt, source);

        BookLookups& lookups = f.app->lookups();
        try {
            const ChapterList chapters = syncWait(lookups.waitForChapters(book));
            // Reached only when the lookup gave a value, so a row that expects a failure must stop
            // here; otherwise its empty title list could match an empty result and pass.
            QVERIFY2(failureKind < 0, "the lookup should have failed");
            QCOMPARE(titlesOf(chapters), titles);
        } catch (const Failure& failure) {
            // In a row that expects success this compares against -1, so an unexpected failure is
            // caught here as well.
            QCOMPARE(int(failure.kind()), failureKind);
            QVERIFY(!failure.message().isEmpty());
        }
        QCOMPARE(f.server.requests().size(), requests);
        // Only rows that reached LibriVox have a query to check; it must carry the book's own id,
        // not the archive identifier.
        if (f.server.requestsTo("/api/feed/audiotracks").size() == 1)
            QVERIFY(f.server.requestsTo("/api/feed/audiotracks")[0].query.contains("project_id=77"));

        // A value is held for the book; a failure is not, so the next read asks again.
        try {
            syncWait(lookups.waitForChapters(book));
        } catch (const Failure&) {
        }
        // The count covers both lookups. "item without audio files" stays at 2 because its value
        // is held, while "LibriVox status fails" goes from 1 to 2.
        QCOMPARE(f.server.requests().size(), failureKind < 0 ? requests : 2 * requests);
    }

    // Lookups are per book id: every record of a book shares one answer, and a failure (the network
    // down for a moment) is asked again.
    void outcomesAreHeldPerBookIdExceptFailures()
    {
        Fixture f;
        f.server.route("/api/feed/audiotracks", TestResponse::json("", 503));
        const AudiobookPtr book = catalogueBook("5");
        BookLookups& lookups = f.app->lookups();
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(lookups.waitForChapters(book)));
        // Registering the path again replaces the 503, so the same book now gets an answer,
        // provided the failure was not kept.
        f.server.route("/api/feed/audiotracks", TestResponse::json(librivoxSections));
        QCOMPARE(titlesOf(syncWait(lookups.waitForChapters(book))), QStringList({"Uno", "Dos"}));
        QCOMPARE(f.server.requests().size(), 2);
        // A separate object with the same id: a lookup keyed on the pointer would send a third
        // request.
        const AudiobookPtr copy = catalogueBook("5");
        QCOMPARE(titlesOf(syncWait(lookups.waitForChapters(copy))), QStringList({"Uno", "Dos"}));
        QCOMPARE(f.server.requests().size(), 2);
    }

    // Enrichment and chapter lookups of any records of one item share one metadata request.
    void oneMetadataRequestPerItem()
    {
        Fixture f;
        TestResponse slow = TestResponse::json(itemWithAudio);
        // Keeps the first answer pending long enough for the second lookup to start, so the two
        // have to share a request in flight and not a finished result.
        slow.delayMs = 200;
        f.server.route("/metadata/platero", slow);
        const AudiobookPtr book = catalogueBook("3", QStringLiteral("platero"));

        // Both started before the answer arrives: they wait for the same request.
        BookLookups& lookups = f.app->lookups();
        // Neither call blocks; waiting happens only in the wait() calls below, after both lookups
        // are under way.
        auto enriching = lookups.enriched(book);
        auto listing = lookups.chapters(book);
        const AudiobookPtr enriched = syncWait(enriching->wait());
        QCOMPARE(titlesOf(syncWait(listing->wait())), QStringList({"cap 01", "cap 02"}));
        // Later records of the same item (another book of it, a reload of the catalogue) ask no more.
        QCOMPARE(titlesOf(syncWait(lookups.waitForChapters(catalogueBook("4", QStringLiteral("platero"))))),
                 QStringList({"cap 01", "cap 02"}));
        syncWait(lookups.enriched(catalogueBook("3", QStringLiteral("platero")))->wait());
        QCOMPARE(f.server.requestsTo("/metadata/platero").size(), 1);
        // The total over all paths is also 1, so no lookup fell through to LibriVox.
        QCOMPARE(f.server.requests().size(), 1);
    }

    // An item that could not be read is asked for again by the next lookup that needs it.
    void unreadItemsAreAskedForAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("status 503") << 503 << QByteArray();
        QTest::newRow("malformed answer") << 200 << QByteArray("{\"files\":");
    }

    void unreadItemsAreAskedForAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Fixture f;
        f.server.route("/metadata/platero", TestResponse::json(body, status));
        f.server.route("/api/feed/audiotracks", TestResponse::json(librivoxSections));
        // Either outcome is accepted here, a failure or the LibriVox sections; what counts is that
        // the item was requested once and its bad answer not kept.
        try {
            syncWait(f.app->lookups().waitForChapters(catalogueBook("3", QStringLiteral("platero"))));
        } catch (const Failure&) {
        }
        QCOMPARE(f.server.requestsTo("/metadata/platero").size(), 1);

        f.server.route("/metadata/platero", TestResponse::json(itemWithAudio));
        // Each lookup uses a new book id (3, 4, 5), so an answer held per book cannot hide what
        // happens per item. Book 4 causes the second request and book 5 shares its result, which
        // gives 2.
        const ChapterList chapters =
            syncWait(f.app->lookups().waitForChapters(catalogueBook("4", QStringLiteral("platero"))));
        QCOMPARE(titlesOf(chapters), QStringList({"cap 01", "cap 02"}));
        syncWait(f.app->lookups().waitForChapters(catalogueBook("5", QStringLiteral("platero"))));
        QCOMPARE(f.server.requestsTo("/metadata/platero").size(), 2);
    }

    void deviceBooksComeFromTheScan()
    {
        Fixture f;
        // Lies inside the profile folder that the fixture sets. The files are created as b, then
        // a, so the expected order shows that chapters are sorted, and the folder as a whole
        // counts as one book.
        const QString folder = f.dir.filePath("profile/Music/Mi_libro");
        for (const char* name : {"b.mp3", "a.mp3"})
            touch(folder + "/" + name);
        const auto books = syncWait(f.app->localLibraryService().scanDevice());
        QCOMPARE(books.size(), 1);
        const ChapterList chapters = syncWait(f.app->lookups().waitForChapters(books[0]));
        QCOMPARE(titlesOf(chapters), QStringList({"a", "b"}));
        QCOMPARE(chapters[0].localPath, std::optional<QString>(folder + "/a.mp3"));
        QVERIFY(f.server.requests().isEmpty());
    }

    void downloadedBookOpensWithoutTheNetwork()
    {
        Fixture f;
        TestResponse audio;
        audio.body = "ID3-audio";
        audio.headers = {{"Content-Type", "audio/mpeg"}};
        f.server.route("/c1.mp3", audio);
        f.server.route("/c2.mp3", TestResponse::json("", 404));
        ChapterList chapters;
        for (const char* id : {"1", "2"}) {
            Chapter chapter;
            chapter.id = id;
            chapter.title = QStringLiteral("Capítulo ") + id;
            chapter.audioUrl = f.server.baseUrl().toString() + "/c" + id + ".mp3";
            chapters.append(chapter);
        }
        const AudiobookPtr book = catalogueBook("901", QStringLiteral("platero"));
        // The second chapter fails: the book is still recorded with its first chapter on disk.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.app->downloadService().downloadBook(book, chapters)));

        // A later run without a network.
        f.start(false);
        const AudiobookPtr stored = syncWait(f.app->downloadService().getBookMetadata("901"));
        const ChapterList offline = syncWait(f.app->lookups().waitForChapters(stored));
        QCOMPARE(titlesOf(offline), titlesOf(chapters));
        // The chapter that failed to download keeps its remote address, so it can still be
        // streamed or fetched later.
        QCOMPARE(offline[1].audioUrl, chapters[1].audioUrl);
        // The stored chapters are matched with the files on disk: chapter 1 gets its path, chapter
        // 2 has no file and stays without one.
        const ChapterList playable = syncWait(f.app->downloadService().applyLocalPaths("901", offline));
        QCOMPARE(playable[0].localPath,
                 std::optional<QString>(f.dir.filePath("documents/downloads/901/1.mp3")));
        QCOMPARE(playable[1].localPath, std::nullopt);

        // A book that was never downloaded, or has been deleted, still needs the network.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.app->lookups().waitForChapters(catalogueBook("902"))));
        syncWait(f.app->downloadService().deleteBookDownloads("901"));
        // Without this restart, the chapters of book 901 looked up earlier in the run would still
        // be held and could answer for the deleted book.
        f.start(false);
        try {
            syncWait(f.app->lookups().waitForChapters(catalogueBook("901", QStringLiteral("platero"))));
            QFAIL("the lookup should have failed");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::NoConnection);
        }
    }

    void enrichment()
    {
        Fixture f;
        f.server.route("/metadata/platero", TestResponse::json(itemWithAudio));
        BookLookups& lookups = f.app->lookups();
        const auto enrich = [&](const AudiobookPtr& book) {
            return syncWait(lookups.enriched(book)->wait());
        };

        // The empty QString is a cover that is present, so there is nothing to look up and the
        // very same pointer has to come back without a request.
        const AudiobookPtr withCover = catalogueBook("1", QStringLiteral("platero"), QString());
        QVERIFY(enrich(withCover) == withCover);
        const AudiobookPtr noIdentifier = catalogueBook("2");
        QVERIFY(enrich(noIdentifier) == noIdentifier);
        QVERIFY(f.server.requests().isEmpty());

        const AudiobookPtr bare = catalogueBook("3", QStringLiteral("platero"));
        const AudiobookPtr enriched = enrich(bare);
        QVERIFY(enriched != bare);
        QCOMPARE(enriched->coverUrl,
                 std::optional<QString>(f.server.baseUrl().toString() + "/download/platero/portada.jpg"));
        QCOMPARE(enriched->totalTimeSecs, std::optional<qint64>(180));

        // Uses another identifier because the answer for platero is already held, so a changed
        // route for it would not be asked.
        f.server.route("/metadata/roto", TestResponse::json("{"));
        QVERIFY_THROWS_EXCEPTION(Failure, enrich(catalogueBook("4", QStringLiteral("roto"))));
    }

    void qmlElementsFollowTheLookups()
    {
        Fixture f;
        f.server.route("/metadata/platero", TestResponse::json(itemWithAudio, 200));
        f.server.route("/api/feed/audiotracks", TestResponse::json("", 500));
        QQmlEngine engine;
        // Has to come before the component is created, since its elements work on the lookups of
        // this app.
        f.app->attach(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Quillora
            QtObject {
                id: root
                property book current
                property book failing
                property BookChapters chapters: BookChapters { book: root.current }
                property BookChapters broken: BookChapters { book: root.failing }
                property EnrichedBook enriched: EnrichedBook { book: root.current }
            })",
                          QUrl());
        // Declared after the engine so that the objects are destroyed before it. The elements
        // fetched below live only as long as root does.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* chapters = root->property("chapters").value<BookChapters*>();
        auto* broken = root->property("broken").value<BookChapters*>();
        auto* enriched = root->property("enriched").value<EnrichedBook*>();
        QVERIFY(chapters && broken && enriched);
        // With no book set yet, the elements must be idle and empty, not loading or failed.
        QVERIFY(!chapters->loading() && chapters->chapters()->count() == 0);

        const Book book(catalogueBook("8", QStringLiteral("platero")));
        root->setProperty("current", QVariant::fromValue(book));
        // Book 9 has no archive identifier, so it goes straight to the LibriVox route, which
        // answers 500 for now.
        root->setProperty("failing", QVariant::fromValue(Book(catalogueBook("9"))));
        // Checked before the event loop runs again: loading has to be set as soon as the book
        // changes, not when the request gets going.
        QVERIFY(chapters->loading());
        // Polls while events are processed, which lets the answer arrive. The limit only bounds a
        // hanging run; the wait ends as soon as loading turns false.
        QTRY_VERIFY_WITH_TIMEOUT(!chapters->loading(), 30000);
        QVERIFY(!chapters->failed());
        QCOMPARE(chapters->chapters()->count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!broken->loading(), 30000);
        QVERIFY(broken->failed());
        QVERIFY(!broken->failureMessage().isEmpty());

        // Asked again once the catalogue answers, the failed lookup follows the new answer.
        f.server.route("/api/feed/audiotracks", TestResponse::json(librivoxSections));
        broken->retry();
        QVERIFY(broken->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!broken->loading(), 30000);
        QVERIFY(!broken->failed());
        QCOMPARE(broken->chapters()->count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(enriched->result().valid(), 30000);
        QVERIFY(!enriched->failed());
        QVERIFY(enriched->result().hasCover());
        // Enrichment yields a new record and leaves the book that was set untouched, so the two
        // must not be the same.
        QVERIFY(!enriched->result().same(book));
    }
};

// Runs with a core application and no GUI, which is enough because the QML here creates only
// non-visual objects. The moc output is included below because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(BookLookupsTest)
#include "test_book_lookups.moc"
