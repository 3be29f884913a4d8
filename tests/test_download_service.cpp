// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/json_fields.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/preferences.h"
#include "services/preferences_import.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The default title is part of what the tests check: the failure tests compare the user's notice
// with text that contains «Niebla». Changing the default here means changing those expected
// messages too.
AudiobookPtr bookWithId(const QString& id, const QString& title = QStringLiteral("Niebla"))
{
    Audiobook book;
    book.id = id;
    book.title = title;
    book.author = QStringLiteral("Miguel de Unamuno");
    book.genres = {QStringLiteral("Novela")};
    return makeAudiobook(book);
}

// The same size and seed give the same bytes, so a data function can build a cut body and the test
// can rebuild the full one on its own. The pattern repeats every 53 bytes: with seed 'a', bytes 0
// and 53 are both 'a'. A resumed file joined at a wrong offset therefore differs from the expected
// body unless the shift is a multiple of 53.
QByteArray bodyOf(int size, char seed)
{
    // Leaving the buffer uninitialized is fine only because the loop below writes each of its
    // bytes.
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char(seed + i % 53);
    return body;
}

// The plain successful answer the other cases start from: tests copy it and then set fields such
// as cutAfter, chunked, endless or status to get the fault or the partial answer they need.
TestResponse audio(const QByteArray& body)
{
    TestResponse response;
    response.body = body;
    response.headers = {{"Content-Type", "audio/mpeg"}};
    return response;
}

// One download service over a temporary documents folder, a real database and a loopback server.
struct Fixture {
    // Declaration order matters, since members are destroyed in reverse. The service goes first,
    // then the record store and the database it was built on, then the network manager and the
    // server, and the temporary folder last, when nothing above it still has files there.
    QTemporaryDir dir;
    TestHttpServer server;
    QNetworkAccessManager network;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<RecordStore> records;
    std::unique_ptr<DownloadService> service;

    // With no disk reserve, a test does not depend on how full the machine's disk is. The limits
    // not named in the initializer keep the defaults of DownloadLimits; tests that need others
    // pass their own.
    explicit Fixture(DownloadLimits limits = {.diskReserve = 0})
    {
        // Each object is built from the one before it, so this order is fixed: the store needs the
        // database, and the service needs the store. The database lives in a sibling of the
        // documents folder, so its files do not count towards the download size.
        database = std::make_unique<DatabaseService>(dir.filePath("databases"));
        records = std::make_unique<RecordStore>(*database);
        service = std::make_unique<DownloadService>(*records, network, documents(),
                                                    std::chrono::milliseconds(500), limits);
    }

    // The path is only computed and the folder is not created here. The test for refused ids
    // relies on that: it takes the folder's absence as proof that the service wrote nothing.
    QString documents() const { return dir.filePath("documents"); }
    QString root() const { return dir.filePath("documents/downloads"); }
    // This holds for a book whose folder name was free. When another folder has the same name but
    // for letter case, the service picks a different one, such as "ABC (2)", and the test for that
    // case spells the path out.
    QString bookFolder(const QString& id) const { return root() + "/" + id; }
    // Resolving against the server's base address keeps a query given in the path, so
    // "/audio/c1.mp3?token=x" reaches the service with its token.
    QUrl url(const QByteArray& path) const
    {
        return server.baseUrl().resolved(QUrl(QString::fromLatin1(path)));
    }

    // Records as an older version kept them in its preferences file, moved into the database before
    // the service first reads it.
    void importRecords(const std::function<void(Preferences&)>& write)
    {
        Preferences preferences(dir.filePath("prefs/preferences.ini"));
        write(preferences);
        syncWait(preferences_import::run(preferences, *records, root()));
    }

    // The records as a fresh reader of the database sees them, named as the preferences keys that
    // held them in older versions; chapter files as full paths.
    QMap<QString, QString> storedEntries() const
    {
        // A second database object is opened on the same folder, so the result shows what was
        // really stored and not something the fixture's own objects hold in memory.
        DatabaseService reread(dir.filePath("databases"));
        const StoredDownloads stored = syncWait(RecordStore(reread).downloads());
        QMap<QString, QString> entries;
        QStringList ids;
        for (const StoredDownloadedBook& book : stored.books) {
            ids.append(book.id);
            // An absent optional adds no key at all. Tests can therefore tell a missing value from
            // a stored one with contains(), and can count the keys to find unexpected records.
            if (book.title)
                entries.insert("book_" + book.id, *book.title);
            if (book.data)
                entries.insert("book_meta_" + book.id, *book.data);
            if (book.chapters)
                entries.insert("book_chapters_" + book.id, *book.chapters);
        }
        // The key is left out when no book is stored, so an empty map means that there are neither
        // book nor chapter records. Several tests use isEmpty() in that sense.
        if (!ids.isEmpty())
            entries.insert("downloaded_books", ids.join("|"));
        // A relative file name is completed with the download root, so "7/1.mp3" becomes root() +
        // "/7/1.mp3", while an absolute one such as "/files/2.mp3" stays as it is. The joined key
        // alone is ambiguous: "dl_a_b_c1" could belong to book "a" or to book "a_b".
        for (const StoredChapterFile& chapter : stored.chapters)
            entries.insert("dl_" + chapter.bookId + "_" + chapter.chapterId,
                           QDir::isAbsolutePath(chapter.file) ? chapter.file : root() + "/" + chapter.file);
        return entries;
    }
};

// Bounds small enough for a loopback body to reach them quickly, each one apart from the others.
DownloadLimits runawayLimits()
{
    // The disk reserve is zero here so that only the size limits can stop a download. With these
    // values a file of known length may take 128 KiB for each second plus 4 MiB, and one about
    // which nothing is known may take 12 MiB.
    const qint64 mb = 1024 * 1024;
    return {.diskReserve = 0, .slack = 4 * mb, .bytesPerSecond = 128 * 1024, .ceiling = 12 * mb};
}

} // namespace

// Qt Test keeps the columns of a data table as meta types, so addColumn and QFETCH need this
// declaration for TestResponse. It specializes a Qt template and so has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(TestResponse)

class DownloadServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Together the rows fix the rule: the last segment of the path is decoded, and what follows
    // its last dot counts only if it is one to eight letters or digits and something stands before
    // the dot. Letter case is kept.
    void extensionComesFromTheLastPathSegment_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::newRow("query and fragment ignored") << "http://h/x/c1.mp3?a=b.ogg#f.wav"
                                                    << ".mp3";
        QTest::newRow("case kept") << "http://h/x/c1.MP3"
                                   << ".MP3";
        QTest::newRow("last dot only") << "http://h/x/book.part1.ogg"
                                       << ".ogg";
        QTest::newRow("no dot") << "http://h/x.d/c1"
                                << "";
        QTest::newRow("leading dot only") << "http://h/x/.mp3"
                                          << "";
        // The empty piece after the final slash is not taken as the last segment; the name before
        // it is.
        QTest::newRow("trailing slash") << "http://h/x/c1.mp3/"
                                        << ".mp3";
        QTest::newRow("no path") << "http://h"
                                 << "";
        // The check runs on the decoded text: %C3%B3 is one letter, "ó", so the extension has
        // three letters. Letters outside ASCII are accepted.
        QTest::newRow("encoded segment decoded")
            << "http://h/x/c%C3%A1p.%C3%B3gg" << QString::fromUtf8(".ógg");
        QTest::newRow("eight letters and digits") << "http://h/x/c.abcdef12"
                                                  << ".abcdef12";
        // Decoded from the address, none of these would name one file.
        QTest::newRow("separator") << "http://h/c.x%2F..%2F..%2Fy"
                                   << "";
        // %0A decodes to a line feed, which would sit in the middle of the extension.
        QTest::newRow("control character") << "http://h/c.mp%0A3"
                                           << "";
        // Nine letters follow the dot, one more than the eight accepted in the row further up.
        QTest::newRow("too long") << "http://h/c.abcdefghi"
                                  << "";
        QTest::newRow("trailing dot") << "http://h/c."
                                      << "";
    }

    void extensionComesFromTheLastPathSegment()
    {
        QFETCH(QString, url);
        QFETCH(QString, extension);
        QCOMPARE(DownloadService::extensionOf(QUrl(url)), extension);
    }

    // Whenever the id can name a file, so can the chapter's file name, and its partial file's name
    // fits a file system's 255 bytes.
    void fileNameIsTheIdAndASafeExtension_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("id and extension") << "11"
                                          << "http://h/x/c1.mp3"
                                          << "11.mp3";
        // %2F decodes to a slash, so using this extension as it stands would give "1.x/../../y", a
        // path that climbs out of the book's folder. The extension is dropped whole and the id
        // alone names the file.
        QTest::newRow("separator left out") << "1"
                                            << "http://h/c.x%2F..%2F..%2Fy"
                                            << "1";
        QTest::newRow("control character left out") << "2"
                                                    << "http://h/c.%0A"
                                                    << "2";
        // The letter 'a' takes one byte, so this id is two bytes short of the limit, while ".mp3"
        // needs four. The expected name is the id without an extension: the extension gives way,
        // and the id is not shortened, which could make two chapters share a name.
        const QString longest(DownloadService::maxPathNameBytes - 2, QLatin1Char('a'));
        QTest::newRow("too long with the extension") << longest << "http://h/c.mp3" << longest;
    }

    void fileNameIsTheIdAndASafeExtension()
    {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(QString, name);
        const QString fileName = DownloadService::chapterFileName(chapterAt(id, url));
        QCOMPARE(fileName, name);
        QVERIFY(DownloadService::isSafePathName(fileName));
        // encodeName gives the bytes the file system receives, so letters that take several bytes
        // are counted in full. The partial file's name is the one measured because the chapter is
        // first written under it.
        QVERIFY(QFile::encodeName(DownloadService::partialPath(fileName)).size() <= 255);
    }

    void downloadsEveryChapterAndRecordsTheBook()
    {
        Fixture f;
        const QByteArray first = bodyOf(70000, 'a');
        const QByteArray second = bodyOf(1234, 'b');
        f.server.route("/audio/c1.mp3", audio(first));
        // The second chapter is reached through a redirect whose target has an extension that the
        // address asked for lacks. This is how the test tells which of the two addresses names the
        // file.
        f.server.route("/moved/c2", TestResponse::redirect("/audio/c2-file.ogg"));
        f.server.route("/audio/c2-file.ogg", audio(second));
        const AudiobookPtr book = bookWithId("123");
        ChapterList chapters{chapterAt("11", f.url("/audio/c1.mp3?token=x")),
                             chapterAt("12", f.url("/moved/c2"))};
        // Only the second chapter gets readers, so the list read back has to show both an empty
        // and a filled value in the right places.
        chapters[1].readers = QStringList{"Tux", "Victor Villarraza"};

        // The callback writes to a local list by reference. That works because syncWait returns
        // only once the download has ended.
        QList<DownloadProgress> reports;
        syncWait(
            f.service->downloadBook(book, chapters, [&](const DownloadProgress& p) { reports.append(p); }));

        // The redirect's target names no file: the name comes from the address asked for.
        const QString c1 = f.bookFolder("123") + "/11.mp3";
        const QString c2 = f.bookFolder("123") + "/12";
        QCOMPARE(readFile(c1), first);
        QCOMPARE(readFile(c2), second);
        // The listing is compared as a whole, so a partial file left visible beside the two
        // chapters would fail here.
        QCOMPARE(QDir(f.bookFolder("123")).entryList(QDir::Files), QStringList({"11.mp3", "12"}));

        const auto stored = f.storedEntries();
        QCOMPARE(stored.value("downloaded_books"), QStringLiteral("123"));
        QCOMPARE(stored.value("book_123"), QStringLiteral("Niebla"));
        QCOMPARE(stored.value("book_meta_123"), book->toJsonText());
        QCOMPARE(stored.value("dl_123_11"), c1);
        QCOMPARE(stored.value("dl_123_12"), c2);
        QCOMPARE(stored.value("book_chapters_123"), json_fields::compactText(chaptersToJson(chapters)));
        // Six entries are the list of books, the title, the metadata, the chapter list and two
        // chapter files. The count catches a record that no line above looks for.
        QCOMPARE(stored.size(), 6);

        QVERIFY(syncWait(f.service->isChapterDownloaded("123", "11")));
        QCOMPARE(syncWait(f.service->getLocalPath("123", "12")), std::optional<QString>(c2));
        const auto kept = syncWait(f.service->getStoredChapters("123"));
        QVERIFY(kept.has_value());
        QCOMPARE(kept->size(), 2);
        QCOMPARE(kept->at(1).audioUrl, chapters[1].audioUrl);
        // Who reads each chapter stays with the kept list, for the book offline.
        QCOMPARE(kept->at(0).readers, QStringList());
        QCOMPARE(kept->at(1).readers, chapters[1].readers);

        // Progress starts at nothing, follows the bytes of each chapter and ends with both done.
        QCOMPARE(reports.first().done, 0);
        QCOMPARE(reports.first().total, 2);
        QCOMPARE(reports.last().done, 2);
        // The byte count belongs to the chapter in progress, not to the book, so it is back at
        // zero once the last chapter is counted as done.
        QCOMPARE(reports.last().bytes, 0);
        // Some report must show all 70000 bytes of the first chapter while no chapter is done yet.
        // This proves that the bytes are reported up to the end of a chapter before the done count
        // rises.
        bool sawFirstBody = false;
        for (const DownloadProgress& p : reports)
            sawFirstBody = sawFirstBody || (p.done == 0 && p.bytes == first.size());
        QVERIFY(sawFirstBody);
    }

    void emptyChapterListDoesNothing()
    {
        Fixture f;
        // An empty list is no error: the call ends normally and leaves neither folder nor record,
        // so the book does not appear among the downloaded ones.
        syncWait(f.service->downloadBook(bookWithId("9"), {}));
        QVERIFY(!QFileInfo::exists(f.bookFolder("9")));
        QVERIFY(f.storedEntries().isEmpty());
    }

    void failedTransferIsNotRecordedAndResumesWhereItStopped_data()
    {
        QTest::addColumn<TestResponse>("broken");
        QTest::addColumn<Failure::Kind>("kind");
        QTest::addColumn<bool>("leavesPartialFile");
        QTest::addColumn<bool>("serverResumes");
        // The same size and seed are used for the full body in the test, so the first 50000 bytes
        // sent here are a true beginning of the file that the second attempt must complete.
        TestResponse cut = audio(bodyOf(200000, 'c'));
        cut.cutAfter = 50000;
        TestResponse hang;
        hang.hang = true;
        // Where no partial file is left, the next request carries no range, so the value of
        // serverResumes makes no difference. It matters in the two cut-off rows only.
        QTest::newRow("status 404") << TestResponse::json("no", 404) << Failure::Kind::NotFound << false
                                    << true;
        QTest::newRow("redirect to 500")
            << TestResponse::redirect("/error") << Failure::Kind::ServerStatus << false << true;
        QTest::newRow("body cut off, resumed") << cut << Failure::Kind::NoConnection << true << true;
        // Here the answer to a range request is the whole file. The service has to start the file
        // again; adding the answer to the kept bytes would give a file longer than 200000 bytes.
        QTest::newRow("body cut off, server sends it whole")
            << cut << Failure::Kind::NoConnection << true << false;
        QTest::newRow("server silent") << hang << Failure::Kind::Timeout << false << true;
    }

    void failedTransferIsNotRecordedAndResumesWhereItStopped()
    {
        QFETCH(TestResponse, broken);
        QFETCH(Failure::Kind, kind);
        QFETCH(bool, leavesPartialFile);
        QFETCH(bool, serverResumes);
        Fixture f;
        f.server.route("/error", TestResponse::json("boom", 500));
        const QByteArray full = bodyOf(200000, 'c');
        // The broken chapter stands between two good ones. The first shows that finished work is
        // kept and not fetched again, the third that the book stops at the first chapter that
        // fails.
        f.server.route("/c1.mp3", audio(bodyOf(10, 'x')));
        f.server.route("/c2.mp3", broken);
        f.server.route("/c3.mp3", audio(bodyOf(10, 'z')));
        const AudiobookPtr book = bookWithId("77");
        const ChapterList chapters{chapterAt("1", f.url("/c1.mp3")), chapterAt("2", f.url("/c2.mp3")),
                                   chapterAt("3", f.url("/c3.mp3"))};

        try {
            syncWait(f.service->downloadBook(book, chapters));
            QFAIL("the download should have failed");
        } catch (const Failure& failure) {
            // A failure carries three separate things: the kind, which names the cause, the
            // detail, which contains the address that failed, and the message, which names the
            // book to the user.
            QCOMPARE(failure.kind(), kind);
            QVERIFY2(failure.detail().contains("/c2.mp3"), qPrintable(failure.detail()));
            QVERIFY2(failure.message().startsWith(QStringLiteral("La descarga de «Niebla» se interrumpió. ")),
                     qPrintable(failure.message()));
        }
        QCOMPARE(syncWait(f.service->getIncompleteBookIds()), QStringList{"77"});
        // Chapters are fetched in order and a failure ends the run, so the third one has not been
        // asked for.
        QVERIFY(f.server.requestsTo("/c3.mp3").isEmpty());
        auto stored = f.storedEntries();
        QVERIFY(stored.contains("dl_77_1"));
        QVERIFY(!stored.contains("dl_77_2"));
        // A book is listed as soon as it has been started, not when it is whole. What tells the
        // two states apart is getIncompleteBookIds, checked above.
        QCOMPARE(stored.value("downloaded_books"), QStringLiteral("77"));
        // Nothing reaches the chapter's own file until it is whole.
        const QString chapterFile = f.bookFolder("77") + "/2.mp3";
        const QString partial = DownloadService::partialPath(chapterFile);
        QVERIFY(!QFileInfo::exists(chapterFile));
        QCOMPARE(QFileInfo::exists(partial), leavesPartialFile);
        // The size is read from disk because the number of bytes that got there before the cut is
        // not fixed. QFileInfo reports 0 for a file that does not exist, so this also works for
        // rows without a partial file.
        const qint64 kept = QFileInfo(partial).size();
        if (leavesPartialFile)
            QVERIFY(kept > 0 && kept < full.size());

        // When a connection closes before Qt has begun reading its answer, Qt may end the reply and
        // still send the same request once more on a new connection, whose answer nobody reads.
        // Ending the failed attempt's connections and letting the server answer what reached it
        // keeps such a late copy out of the requests counted for the next attempt.
        f.network.clearConnectionCache();
        QCoreApplication::processEvents();
        // This waits, running the event loop, until the server has no connection left. It has to
        // come before the recorded requests are cleared, or a late copy of the old request could
        // be counted in the second attempt.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.openConnections(), 0, 30000);

        // The next attempt fetches only what is missing, and the broken chapter from where it stopped
        // (or whole, when the server does not serve parts).
        f.server.route("/c2.mp3", [&](const TestRequest& request) {
            // The header looks like "bytes=50000-". Below, mid(6) drops "bytes=" and chopped(1)
            // the final dash, which leaves 50000 as the offset of the first byte wanted.
            const QByteArray range = request.header("range");
            if (!serverResumes || !range.startsWith("bytes="))
                return audio(full);
            const qint64 from = range.mid(6).chopped(1).toLongLong();
            TestResponse part = audio(full.mid(from));
            part.status = 206;
            // The end position is inclusive, hence the minus one. With 50000 bytes kept, the
            // header reads "bytes 50000-199999/200000" and the body holds the other 150000 bytes.
            part.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                      QByteArray::number(full.size() - 1) + "/" +
                                                      QByteArray::number(full.size())});
            return part;
        });
        // From here on the counts cover the second attempt alone.
        f.server.clearRequests();
        QList<qint64> bytes;
        syncWait(f.service->downloadBook(book, chapters, [&](const DownloadProgress& p) {
            if (p.bytes > 0)
                bytes.append(p.bytes);
        }));
        // The record of the first chapter is enough for the service to skip it; it does not ask
        // the server again.
        QCOMPARE(f.server.requestsTo("/c1.mp3").size(), 0);
        QCOMPARE(f.server.requestsTo("/c2.mp3").size(), 1);
        QCOMPARE(f.server.requestsTo("/c3.mp3").size(), 1);
        const QByteArray asked = f.server.requestsTo("/c2.mp3").first().header("range");
        // The range starts exactly at the size of the partial file, since byte positions count
        // from zero. Without a partial file the request must carry no range at all.
        QCOMPARE(asked, leavesPartialFile ? "bytes=" + QByteArray::number(kept) + "-" : QByteArray());
        QCOMPARE(readFile(chapterFile), full);
        QVERIFY(!QFileInfo::exists(partial));
        // Progress counts the whole chapter, kept bytes included.
        QVERIFY(bytes.contains(full.size()));
        stored = f.storedEntries();
        QVERIFY(stored.contains("dl_77_2") && stored.contains("dl_77_3"));
        QCOMPARE(syncWait(f.service->getIncompleteBookIds()), QStringList());
    }

    // A body that ends before its declared length, or that declares none and ends short of the size
    // its catalogue gives the file, is never a whole chapter: the book stays listed as incomplete,
    // and what arrived is counted. Qt may end a body cut between two chunks without an error, so
    // only the known size tells such a cut apart.
    void bodyThatDoesNotMatchItsLengthIsNeverComplete_data()
    {
        QTest::addColumn<TestResponse>("answer");
        QTest::addColumn<std::optional<qint64>>("knownSize");
        const QByteArray body = bodyOf(60000, 'm');
        TestResponse shorter = audio(body);
        // The server promises 65000 bytes and sends 60000, so the promise itself shows that
        // something is lacking and no catalogue size is needed.
        shorter.declaredLength = body.size() + 5000;
        TestResponse cut = audio(body);
        cut.cutAfter = 20000;
        // A chunked body declares no total length. After 40000 of 60000 bytes the catalogue size
        // given in the row is what shows the gap.
        TestResponse cutChunks = audio(body);
        cutChunks.chunked = true;
        cutChunks.cutAfter = 40000;
        // Without a declared length, closing the connection is also how a body ends normally.
        // These 20000 bytes would look like a whole file if the size were not known from
        // elsewhere.
        TestResponse closedEarly = cut;
        closedEarly.sendLength = false;
        QTest::newRow("shorter than its Content-Length") << shorter << std::optional<qint64>();
        QTest::newRow("server gone mid-body") << cut << std::optional<qint64>();
        QTest::newRow("chunks cut off, size known") << cutChunks << std::optional<qint64>(body.size());
        QTest::newRow("no length, closed early, size known")
            << closedEarly << std::optional<qint64>(body.size());
    }

    void bodyThatDoesNotMatchItsLengthIsNeverComplete()
    {
        QFETCH(TestResponse, answer);
        QFETCH(std::optional<qint64>, knownSize);
        Fixture f;
        f.server.route("/c.mp3", answer);
        Chapter chapter = chapterAt("1", f.url("/c.mp3"));
        chapter.sizeBytes = knownSize;
        try {
            syncWait(f.service->downloadBook(bookWithId("40"), {chapter}));
            QFAIL("the download should have failed");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().startsWith(QStringLiteral("La descarga de «Niebla» se interrumpió.")),
                     qPrintable(failure.message()));
        }
        QVERIFY(!QFileInfo::exists(f.bookFolder("40") + "/1.mp3"));
        QVERIFY(!syncWait(f.service->isChapterDownloaded("40", "1")));
        // The same id is expected in both lists: the incomplete books are part of the downloaded
        // ones, not a separate group.
        QCOMPARE(syncWait(f.service->getDownloadedBookIds()), QStringList{"40"});
        QCOMPARE(syncWait(f.service->getIncompleteBookIds()), QStringList{"40"});
        // Bytes in a partial file take up disk space, so they belong to the download size. If no
        // such file exists, both sides of the comparison are 0.
        const qint64 partial = QFileInfo(DownloadService::partialPath(f.bookFolder("40") + "/1.mp3")).size();
        QCOMPARE(syncWait(f.service->getDownloadSize()), partial);
    }

    // A chunked body of known size that arrives whole is complete, also when it is the rest of a cut
    // one: the bytes kept from the first attempt count towards the size.
    void chunkedBodyOfKnownSizeCompletesWhenWhole()
    {
        Fixture f;
        const QByteArray full = bodyOf(60000, 'k');
        TestResponse cut = audio(full);
        cut.chunked = true;
        // The cut comes after 16384 of 60000 bytes, but how many of them were written is not
        // fixed. The test therefore reads the number from disk and builds the expected range and
        // the remaining body from it.
        cut.cutAfter = 16384;
        f.server.route("/c.mp3", cut);
        Chapter chapter = chapterAt("1", f.url("/c.mp3"));
        chapter.sizeBytes = full.size();
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.service->downloadBook(bookWithId("42"), {chapter})));
        const QString file = f.bookFolder("42") + "/1.mp3";
        const qint64 kept = QFileInfo(DownloadService::partialPath(file)).size();
        QVERIFY(kept > 0 && kept < full.size());

        f.server.route("/c.mp3", [&](const TestRequest& request) {
            // A request that does not ask for exactly the missing part is answered with an error,
            // so the download below can succeed only by resuming at the right byte.
            if (request.header("range") != "bytes=" + QByteArray::number(kept) + "-")
                return TestResponse::json("", 400);
            TestResponse rest = audio(full.mid(kept));
            rest.status = 206;
            // The rest comes chunked and so states no length of its own. The chapter is whole only
            // when kept and new bytes add up: with 16384 kept, 43616 more must arrive to reach
            // 60000.
            rest.chunked = true;
            rest.headers.append({"Content-Range", "bytes " + QByteArray::number(kept) + "-" +
                                                      QByteArray::number(full.size() - 1) + "/" +
                                                      QByteArray::number(full.size())});
            return rest;
        });
        syncWait(f.service->downloadBook(bookWithId("42"), {chapter}));
        QCOMPARE(readFile(file), full);
        QVERIFY(syncWait(f.service->isChapterDownloaded("42", "1")));
    }

    // A download stops, with a notice that names the book, once its file grows far past what is
    // expected of it: the size the catalogue gives, else what the chapter's length could hold, else a
    // fixed ceiling. What it left goes, so a later attempt starts afresh.
    void runawayDownloadStops_data()
    {
        QTest::addColumn<TestResponse>("answer");
        QTest::addColumn<std::optional<qint64>>("knownSize");
        QTest::addColumn<std::optional<qint64>>("lengthSecs");
        QTest::addColumn<qint64>("limit");
        const DownloadLimits limits = runawayLimits();
        TestResponse endless = audio(bodyOf(65536, 'e'));
        endless.endless = true;
        const qint64 mb = 1024 * 1024;
        // The limit is one and a half times the known size plus the slack: 1.5 MiB + 4 MiB = 5.5
        // MiB. The row gives a length as well, which would allow 6.5 MiB, to show that the known
        // size comes first.
        QTest::newRow("endless, size known")
            << endless << std::optional<qint64>(mb) << std::optional<qint64>(20) << mb * 3 / 2 + limits.slack;
        // Twenty seconds at 128 KiB each make 2.5 MiB, and the slack of 4 MiB brings the limit to
        // 6.5 MiB.
        QTest::newRow("endless, length known")
            << endless << std::optional<qint64>() << std::optional<qint64>(20)
            << 20 * limits.bytesPerSecond + limits.slack;
        QTest::newRow("endless, nothing known")
            << endless << std::optional<qint64>() << std::optional<qint64>() << limits.ceiling;
        // This body does end, at 12 MiB, but that is far past the 5.5 MiB allowed for a file
        // listed with 1 MiB. It has to be stopped while it is still arriving.
        TestResponse undeclared = audio(bodyOf(int(limits.ceiling), 'u'));
        undeclared.sendLength = false;
        QTest::newRow("ended by closing, size known") << undeclared << std::optional<qint64>(mb)
                                                      << std::optional<qint64>() << mb * 3 / 2 + limits.slack;
        // The server declares its 12 MiB openly, and the limit still follows the size in the
        // catalogue. A declared length does not raise it.
        QTest::newRow("declared length, size known")
            << audio(bodyOf(int(limits.ceiling), 'd')) << std::optional<qint64>(mb) << std::optional<qint64>()
            << mb * 3 / 2 + limits.slack;
    }

    void runawayDownloadStops()
    {
        QFETCH(TestResponse, answer);
        QFETCH(std::optional<qint64>, knownSize);
        QFETCH(std::optional<qint64>, lengthSecs);
        QFETCH(qint64, limit);
        Fixture f(runawayLimits());
        f.server.route("/c.mp3", answer);
        Chapter chapter = chapterAt("1", f.url("/c.mp3"));
        chapter.sizeBytes = knownSize;
        chapter.durationSecs = lengthSecs;
        // The highest byte count reported stands for how far the download got. The partial file
        // cannot serve for this, since it is gone by the time the call fails.
        qint64 most = 0;
        try {
            // Several megabytes have to pass through the loopback connection before the limit is
            // reached, so this wait is given a bound of its own.
            syncWait(f.service->downloadBook(bookWithId("43"), {chapter},
                                             [&](const DownloadProgress& p) { most = qMax(most, p.bytes); }),
                     std::chrono::seconds(120));
            QFAIL("the download should have stopped");
        } catch (const Failure& failure) {
            QCOMPARE(failure.message(),
                     QStringLiteral("La descarga de «Niebla» se detuvo: el archivo es mucho "
                                    "mayor de lo esperado."));
        }
        // It stops within one read of the limit, never past it.
        QVERIFY2(most <= limit && most > limit - 2 * 1024 * 1024, qPrintable(QString::number(most)));
        // A transfer that was merely cut off keeps its partial file for resuming. Here that would
        // be useless, as the next attempt would begin close to the limit and stop again.
        QVERIFY(!QFileInfo::exists(DownloadService::partialPath(f.bookFolder("43") + "/1.mp3")));
        QVERIFY(!syncWait(f.service->isChapterDownloaded("43", "1")));
        QCOMPARE(syncWait(f.service->getIncompleteBookIds()), QStringList{"43"});
    }

    // A download stops, with a notice that names the book, before it takes the room kept free on the
    // disk, however long the body goes on.
    void downloadStopsBeforeTheDiskFills_data()
    {
        QTest::addColumn<TestResponse>("answer");
        QTest::addColumn<qint64>("roomLeft"); // free space beyond the reserve; negative: none at all
        const QByteArray body = bodyOf(300000, 'r');
        TestResponse endless = audio(bodyOf(65536, 'e'));
        endless.endless = true;
        // Minus 1 GiB puts the reserve 1 GiB above the free space, so the room is already used up
        // before the first byte arrives.
        QTest::newRow("no room from the start") << audio(body) << qint64(-1024) * 1024 * 1024;
        QTest::newRow("endless body") << endless << qint64(16) * 1024 * 1024;
    }

    void downloadStopsBeforeTheDiskFills()
    {
        QFETCH(TestResponse, answer);
        QFETCH(qint64, roomLeft);
        QTemporaryDir probe;
        // The probe folder is created in the same default place as the fixture's, so its free
        // space is that of the disk the downloads will go to. It has to be measured first, because
        // the limits are fixed when the fixture is built.
        const qint64 available = QStorageInfo(probe.path()).bytesAvailable();
        // For 16 MiB of room the test wants at least 32 MiB free. With a negative room the right
        // side is negative too, so that row is not skipped.
        if (available < 2 * roomLeft)
            QSKIP("too little free space for this test");
        // The reserve is set relative to the present free space. With 100 GiB free and 16 MiB of
        // room, it is 100 GiB less 16 MiB, so the download meets its limit after about 16 MiB
        // without the disk being filled.
        Fixture f({.diskReserve = available - roomLeft});
        f.server.route("/c.mp3", answer);
        try {
            syncWait(f.service->downloadBook(bookWithId("41"), {chapterAt("1", f.url("/c.mp3"))}));
            QFAIL("the download should have stopped");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::FileSystem);
            QCOMPARE(failure.message(),
                     QStringLiteral("No queda espacio en el disco para la descarga de «Niebla»."));
        }
        const qint64 written = QFileInfo(DownloadService::partialPath(f.bookFolder("41") + "/1.mp3")).size();
        // The free space is looked at every few megabytes, so little more than the room left is taken,
        // give or take what other programs write to or free on the same disk meanwhile.
        QVERIFY2(written <= qMax<qint64>(roomLeft, 0) + 256 * 1024 * 1024,
                 qPrintable(QString::number(written)));
        QVERIFY(!syncWait(f.service->isChapterDownloaded("41", "1")));
        QCOMPARE(syncWait(f.service->getIncompleteBookIds()), QStringList{"41"});
    }

    void failedTransferLeavesAnEarlierCopyAlone_data()
    {
        QTest::addColumn<TestResponse>("broken");
        TestResponse cut = audio(bodyOf(100000, 'e'));
        cut.cutAfter = 30000;
        QTest::newRow("status 404") << TestResponse::json("", 404);
        QTest::newRow("body cut off") << cut;
    }

    void failedTransferLeavesAnEarlierCopyAlone()
    {
        QFETCH(TestResponse, broken);
        Fixture f;
        // The earlier copy is put in place by hand and has no record, and its name is the one that
        // the service gives to chapter "1" with an .mp3 address.
        QDir().mkpath(f.bookFolder("5"));
        QFile old(f.bookFolder("5") + "/1.mp3");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier bytes");
        // Closing writes the buffered bytes to disk, so the file is complete before the download
        // starts.
        old.close();
        f.server.route("/broken.mp3", broken);
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.service->downloadChapter(
                                              bookWithId("5"), chapterAt("1", f.url("/broken.mp3")))));
        // New bytes go to the partial file, so neither a refused request nor a body cut after
        // 30000 bytes touches the copy that was there.
        QCOMPARE(readFile(f.bookFolder("5") + "/1.mp3"), QByteArray("earlier bytes"));
    }

    void fullDiskFailsTheChapter()
    {
        // Systems without this device have no simple way to make each write fail, so the test is
        // skipped there.
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("needs /dev/full");
        Fixture f;
        // The chapter's partial file is a link to a device on which every write fails for lack of
        // space.
        QDir().mkpath(f.bookFolder("8"));
        // Opening the link works and the first write that reaches the device fails. This tests the
        // path for write errors, which is separate from the check of free space made with the disk
        // reserve.
        QVERIFY(QFile::link("/dev/full", DownloadService::partialPath(f.bookFolder("8") + "/1.mp3")));
        f.server.route("/c.mp3", audio(bodyOf(100000, 'd')));
        try {
            syncWait(f.service->downloadBook(bookWithId("8"), {chapterAt("1", f.url("/c.mp3"))}));
            QFAIL("the download should have failed");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::FileSystem);
        }
        // The book stays listed, with no chapter on disk.
        const auto stored = f.storedEntries();
        QCOMPARE(stored.value("downloaded_books"), QStringLiteral("8"));
        QVERIFY(!stored.contains("dl_8_1"));
        QCOMPARE(syncWait(f.service->getIncompleteBookIds()), QStringList{"8"});
    }

    void idsThatCannotNameAFileAreRefused_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QString>("chapterId");
        QTest::addColumn<QString>("path");
        // Each bad value is tried once as the book's id with a good chapter id and once the other
        // way round, since both become part of a path. The last value is one byte over the longest
        // name allowed.
        for (const QString& bad :
             {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
              QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a\nb"),
              QString(DownloadService::maxPathNameBytes + 1, QLatin1Char('a'))}) {
            QTest::addRow("book '%s'", qPrintable(bad)) << bad << "1"
                                                        << "/c.mp3";
            // The address has no extension here, so the chapter's file name would be the bad id
            // and nothing else.
            QTest::addRow("chapter '%s'", qPrintable(bad)) << "10" << bad << "/c";
        }
    }

    void idsThatCannotNameAFileAreRefused()
    {
        QFETCH(QString, bookId);
        QFETCH(QString, chapterId);
        QFETCH(QString, path);
        Fixture f;
        // The server is ready to answer this address. An empty list of requests further down
        // therefore shows that the service refused the ids before it used the network.
        f.server.route(path.toLatin1(), audio("data"));
        try {
            syncWait(
                f.service->downloadBook(bookWithId(bookId), {chapterAt(chapterId, f.url(path.toLatin1()))}));
            QFAIL("the download should have been refused");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::Other);
            QCOMPARE(failure.message(),
                     QStringLiteral("Este libro no se puede descargar: su identificador no es válido."));
        }
        QVERIFY(f.server.requests().isEmpty());
        // Both ids are checked before anything is created. Even with a good book id and a bad
        // chapter id, no folder and no record of the book are left.
        QVERIFY(!QFileInfo::exists(f.documents()));
        QVERIFY(f.storedEntries().isEmpty());
    }

    void storedRecordsAreReadBack()
    {
        Fixture f;
        const AudiobookPtr full = bookWithId("1", QStringLiteral("Marianela"));
        // The three ids cover the three cases: book 1 has full metadata, book 2 has a title only,
        // and book 3 is listed with neither.
        f.importRecords([&](Preferences& preferences) {
            preferences.setStringList("downloaded_books", {"1", "2", "3"});
            preferences.setString("book_meta_1", full->toJsonText());
            // This title differs from the one in the metadata, so the comparison for book 1 fails
            // if the short entry is preferred to the full one.
            preferences.setString("book_1", "ignored when the record exists");
            preferences.setString("book_2", QStringLiteral("Título sólo"));
        });

        const auto books = syncWait(f.service->getAllDownloadedBooks());
        QCOMPARE(books.size(), 2);
        QCOMPARE(books[0]->toJsonText(), full->toJsonText());
        QCOMPARE(books[1]->id, QStringLiteral("2"));
        QCOMPARE(books[1]->title, QStringLiteral("Título sólo"));
        // A book known only by its title is rebuilt from the id and that title, marked as
        // downloaded, with the other fields checked here left empty.
        QCOMPARE(books[1]->source, AudiobookSource::downloaded);
        QVERIFY(!books[1]->author && !books[1]->coverUrl && books[1]->genres.isEmpty());
        // An id with neither entry is left out of the books but stays listed.
        QCOMPARE(syncWait(f.service->getDownloadedBookIds()), QStringList({"1", "2", "3"}));
        QVERIFY(!syncWait(f.service->getBookMetadata("3")));
    }

    void damagedStoredValuesFailTheRead()
    {
        Fixture f;
        // The values go straight into the record store, because the service itself stores only the
        // JSON it has just produced and could not create this damage.
        const auto store = [&](const QString& id, std::optional<QString> data,
                               std::optional<QString> chapters) {
            syncWait(f.records->recordChapter({id, "t", data, chapters, id},
                                              StoredChapterFile{id, "c", id + "/c.mp3"}));
        };
        // The three damages differ: an object that breaks off, sound JSON that is a list where an
        // object belongs, and good metadata beside a chapter list that breaks off.
        store("1", "{\"id\":\"1\",", std::nullopt);
        store("2", "[1]", std::nullopt);
        store("3", bookWithId("3")->toJsonText(), "[{\"id\":");
        // One unreadable book makes the whole list fail; it is not silently dropped from the
        // result.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.service->getAllDownloadedBooks()));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.service->getBookMetadata("2")));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.service->getStoredChapters("3")));
        // No record is an ordinary answer and gives nullopt, while a record that cannot be read
        // throws. Callers can rely on that difference.
        QCOMPARE(syncWait(f.service->getStoredChapters("4")), std::nullopt);
    }

    void sizeCountsEveryFileUnderTheRoot()
    {
        Fixture f;
        // The download root does not exist yet at this point, and that counts as size 0, not as a
        // failure.
        QCOMPARE(syncWait(f.service->getDownloadSize()), 0);
        auto write = [&](const QString& path, qint64 size) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        };
        // The sizes add up to 5 MiB only if each file counts: 3 MiB, then 2 MiB less 7 bytes, then
        // the 7 bytes of a file in a nested folder whose name starts with a dot. None of them has
        // a record, so the size comes from the disk alone.
        write(f.bookFolder("a") + "/1.mp3", 3 * 1024 * 1024);
        write(f.bookFolder("b") + "/1.mp3", 2 * 1024 * 1024 - 7);
        write(f.bookFolder("b") + "/nested/.partial", 7);
        QCOMPARE(syncWait(f.service->getDownloadSize()), 5 * 1024 * 1024);
    }

    void deletingABookKeepsTheBookWhoseIdExtendsIt()
    {
        Fixture f;
        f.server.route("/x.mp3", audio("xx"));
        f.server.route("/y.mp3", audio("yyy"));
        // In older versions "dl_a_" began the keys of both books.
        syncWait(f.service->downloadBook(bookWithId("a"), {chapterAt("x", f.url("/x.mp3"))}));
        syncWait(f.service->downloadBook(bookWithId("a_b"), {chapterAt("c1", f.url("/y.mp3"))}));
        // Progress is saved for the book about to be deleted, to show below that removing its
        // downloads leaves it in place.
        syncWait(f.records->saveProgress("a", "kept"));

        syncWait(f.service->deleteBookDownloads("a"));

        QVERIFY(!QFileInfo::exists(f.bookFolder("a")));
        QCOMPARE(readFile(f.bookFolder("a_b") + "/c1.mp3"), QByteArray("yyy"));
        const auto stored = f.storedEntries();
        // QMap returns its keys in sorted order, so they can be compared with a fixed list. The
        // exact list shows that all entries of "a" are gone and all those of "a_b" remain.
        QCOMPARE(QStringList(stored.keys()), QStringList({"book_a_b", "book_chapters_a_b", "book_meta_a_b",
                                                          "dl_a_b_c1", "downloaded_books"}));
        QCOMPARE(stored.value("downloaded_books"), QStringLiteral("a_b"));
        QCOMPARE(syncWait(f.records->progress("a")), std::optional<QString>("kept"));
        QCOMPARE(syncWait(f.service->getDownloadSize()), 3);
    }

    void deletingAnUnknownBookChangesNothing()
    {
        Fixture f;
        syncWait(f.records->saveProgress("1", "x"));
        // Deleting a book that has no downloads is not an error, and its saved progress survives.
        syncWait(f.service->deleteBookDownloads("1"));
        QVERIFY(f.storedEntries().isEmpty());
        QCOMPARE(syncWait(f.records->progress("1")), std::optional<QString>("x"));
    }

    void idsThatNameNoFolderLoseOnlyTheirRecords()
    {
        Fixture f;
        f.importRecords([](Preferences& preferences) {
            // Taken as a folder name, ".." below the download root is the documents folder itself.
            // Deleting by that path would take all downloads with it, so only the records may go.
            preferences.setStringList("downloaded_books", {"..", "b"});
            preferences.setString("book_..", "t");
        });
        // The import brings records but no files, so the folder of the other book is made by hand;
        // its survival shows that nothing on disk was touched.
        QDir().mkpath(f.root() + "/b");
        syncWait(f.service->deleteBookDownloads(".."));
        QVERIFY(QFileInfo(f.root() + "/b").isDir());
        QCOMPARE(syncWait(f.service->getDownloadedBookIds()), QStringList{"b"});
        QVERIFY(!f.storedEntries().contains("book_.."));
    }

    // File systems that ignore letter case would put both books' chapters in one folder; the second
    // book gets a folder of its own, and each deletion removes only its own.
    void idsDifferingInCaseGetFoldersOfTheirOwn()
    {
        Fixture f;
        f.server.route("/1.mp3", audio("lower"));
        f.server.route("/2.mp3", audio("UPPER"));
        // A folder left on disk by a book whose records are gone also keeps its name to itself.
        QDir().mkpath(f.root() + "/Libro");
        syncWait(f.service->downloadBook(bookWithId("abc"), {chapterAt("1", f.url("/1.mp3"))}));
        syncWait(f.service->downloadBook(bookWithId("ABC"), {chapterAt("1", f.url("/2.mp3"))}));
        syncWait(f.service->downloadBook(bookWithId("libro"), {chapterAt("1", f.url("/1.mp3"))}));
        // The book downloaded first keeps the plain name and the later one gets a number. The
        // names are compared without regard to case on each platform, so the expected paths are
        // the same where the file system does tell case apart.
        QCOMPARE(syncWait(f.service->getLocalPath("abc", "1")), f.root() + "/abc/1.mp3");
        QCOMPARE(syncWait(f.service->getLocalPath("ABC", "1")), f.root() + "/ABC (2)/1.mp3");
        QCOMPARE(syncWait(f.service->getLocalPath("libro", "1")), f.root() + "/libro (2)/1.mp3");
        QCOMPARE(readFile(f.root() + "/ABC (2)/1.mp3"), QByteArray("UPPER"));

        // The folder to delete has to come from the book's record. A path built from the id would
        // miss "ABC (2)" and, where case is ignored, would hit the folder of "abc".
        syncWait(f.service->deleteBookDownloads("ABC"));
        QVERIFY(!QFileInfo::exists(f.root() + "/ABC (2)"));
        QCOMPARE(readFile(f.root() + "/abc/1.mp3"), QByteArray("lower"));
        QVERIFY(syncWait(f.service->isChapterDownloaded("abc", "1")));

        // Records read again name the same folders.
        DownloadService reread(*f.records, f.network, f.documents());
        QCOMPARE(syncWait(reread.getLocalPath("libro", "1")), f.root() + "/libro (2)/1.mp3");
    }

    // Records name files below the download root, so a data folder that moved keeps its downloads
    // playable and deletable.
    void movedDataFolderKeepsItsDownloads()
    {
        Fixture f;
        f.server.route("/1.mp3", audio("uno"));
        syncWait(f.service->downloadBook(bookWithId("7"), {chapterAt("1", f.url("/1.mp3"))}));
        const QString moved = f.dir.filePath("moved");
        // Only the folder moves; the records are left as they are. The service built next gets the
        // new location, as it would after a start with another data folder.
        QVERIFY(QDir().rename(f.documents(), moved));

        DownloadService service(*f.records, f.network, moved);
        const ChapterList chapters =
            syncWait(service.applyLocalPaths("7", {chapterAt("1", f.url("/1.mp3"))}));
        // The path combines the new root with the relative name from the record, "7/1.mp3". A full
        // path kept in the record would still point to the old place.
        QCOMPARE(chapters[0].localPath, std::optional<QString>(moved + "/downloads/7/1.mp3"));
        QCOMPARE(readFile(*chapters[0].localPath), QByteArray("uno"));
        syncWait(service.deleteBookDownloads("7"));
        QVERIFY(!QFileInfo::exists(moved + "/downloads/7"));
        QVERIFY(f.storedEntries().isEmpty());
    }

    void undeletableFolderKeepsEveryRecord()
    {
#ifdef Q_OS_UNIX
        // The superuser may remove files whatever the folder's permissions say, so the deletion
        // would succeed and the test would prove nothing.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
#else
        QSKIP("folder permissions are set differently on this platform");
#endif
        Fixture f;
        f.server.route("/c.mp3", audio("abc"));
        syncWait(f.service->downloadBook(bookWithId("4"), {chapterAt("1", f.url("/c.mp3"))}));
        const auto before = f.storedEntries();
        // A folder whose entries cannot be removed.
        QVERIFY(QFile::setPermissions(f.bookFolder("4"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.service->deleteBookDownloads("4")));
        // The write permission comes back before the comparisons, because a comparison that fails
        // leaves the test at once and the temporary folder could then not be cleaned up.
        QFile::setPermissions(f.bookFolder("4"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The records are equal to those from before the attempt, so a failed deletion leaves the
        // book listed and it can be deleted again later.
        QCOMPARE(f.storedEntries(), before);
        QVERIFY(QFileInfo::exists(f.bookFolder("4") + "/1.mp3"));
    }

    void localPathsFollowTheRecords()
    {
        Fixture f;
        // This record belongs to a chapter whose book has no entry of its own, and it holds an
        // absolute path outside the download root. It is still used as it stands.
        f.importRecords([](Preferences& preferences) { preferences.setString("dl_9_2", "/files/2.mp3"); });
        Chapter scanned = chapterAt("3", QUrl("file:///music/3.mp3"));
        scanned.localPath = "/music/3.mp3";
        const ChapterList chapters{chapterAt("1", QUrl("http://h/1.mp3")),
                                   chapterAt("2", QUrl("http://h/2.mp3")), scanned};
        const ChapterList applied = syncWait(f.service->applyLocalPaths("9", chapters));
        QCOMPARE(applied.size(), 3);
        // The three chapters show the three outcomes: without a record the path stays unset, with
        // one it is filled in, and a path that the chapter already had is kept when there is no
        // record for it.
        QCOMPARE(applied[0].localPath, std::nullopt);
        QCOMPARE(applied[1].localPath, std::optional<QString>("/files/2.mp3"));
        QCOMPARE(applied[1].title, chapters[1].title);
        QCOMPARE(applied[1].sectionNumber, chapters[1].sectionNumber);
        QCOMPARE(applied[2].localPath, std::optional<QString>("/music/3.mp3"));
    }
};

// This main creates a QCoreApplication, which gives the network classes and the waits their event
// loop without needing a display.
QTEST_GUILESS_MAIN(DownloadServiceTest)
#include "test_download_service.moc"
