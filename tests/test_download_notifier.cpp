// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/download_notifier.h"
#include "app/notices.h"
#include "records/failure.h"
#include "second_connection.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// A device scanner whose permission answer a test sets.
class Scanner : public LocalLibraryService {
public:
    using LocalLibraryService::LocalLibraryService;
    bool grant = true;
    QCoro::Task<bool> requestPermissions() override { co_return grant; }
};

struct Fixture {
    QTemporaryDir dir;
    TestHttpServer server;
    QNetworkAccessManager network;
    DatabaseService database{dir.filePath("databases")};
    RecordStore records{database};
    DownloadService downloads{records, network, dir.filePath("documents")};
    Scanner scanner{records, dir.filePath("documents"), profileEnvironment(), {}, dir.filePath("covers")};
    Notices notices{nullptr};

    QProcessEnvironment profileEnvironment() const
    {
        QProcessEnvironment environment;
        environment.insert("USERPROFILE", dir.filePath("profile"));
        return environment;
    }
    QString profile(const QString& rest) const { return dir.filePath("profile/" + rest); }
    // The books of the stored scan result, as the database holds them.
    QList<AudiobookPtr> storedScan()
    {
        QList<AudiobookPtr> books;
        for (const StoredScannedBook& row : syncWait(records.scannedBookRows()))
            books.append(row.book);
        return books;
    }
    QUrl url(const QByteArray& path) const
    {
        return server.baseUrl().resolved(QUrl(QString::fromLatin1(path)));
    }

    std::unique_ptr<DownloadNotifier>
    notifier(std::chrono::milliseconds interval = std::chrono::milliseconds(0))
    {
        auto made = std::make_unique<DownloadNotifier>(downloads, scanner, notices, nullptr, interval);
        made->load();
        return made;
    }
};

// Every state a notifier publishes, in order.
struct StateLog {
    QList<DownloadState> states;
    explicit StateLog(DownloadNotifier& notifier)
    {
        QObject::connect(&notifier, &DownloadNotifier::stateChanged, &notifier,
                         [this, &notifier] { states.append(notifier.state()); });
    }
};

QStringList idsOf(const QList<AudiobookPtr>& books)
{
    QStringList ids;
    for (const AudiobookPtr& b : books)
        ids.append(b->id);
    return ids;
}

} // namespace

class DownloadNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void stateValueRules()
    {
        DownloadState state;
        state.downloadedBooks = {book("A"), book("B")};
        state.localBooks = {book("local_1"), book("A")};
        QVERIFY(state.isDownloaded("A") && !state.isDownloaded("local_1"));

        // A scan error goes only through clearScanError, which wins over a new error.
        const DownloadState failed = state.copyWith({.scanError = QString("x")});
        QCOMPARE(failed.copyWith({.isScanning = true}).scanError, std::optional<QString>("x"));
        QCOMPARE(failed.copyWith({.scanError = QString("y"), .clearScanError = true}).scanError,
                 std::nullopt);
        QCOMPARE(failed.copyWith({.totalSize = 5}).downloadedBooks, state.downloadedBooks);
    }

    void creationLoadsTheLibrary()
    {
        Fixture f;
        syncWait(f.records.recordChapter({"7", "Marianela", book("7", "Marianela")->toJsonText(), {}, "7"},
                                         StoredChapterFile{"7", "1", "7/1.mp3"}));
        syncWait(f.records.recordChapter({"gone", {}, {}, {}, "gone"},
                                         StoredChapterFile{"gone", "1", "gone/1.mp3"}));
        touch(f.dir.filePath("documents/downloads/7/1.mp3"));
        touch(f.profile("Music/Otro/1.mp3"));
        syncWait(f.scanner.scanDevice()); // finds the device's folder, not the downloaded one again

        auto notifier = f.notifier();
        QTRY_COMPARE_WITH_TIMEOUT(notifier->state().totalSize, 5, 30000);
        QCOMPARE(idsOf(notifier->state().downloadedBooks), QStringList({"7"}));
        QCOMPARE(notifier->state().localBooks.size(), 1);
        QCOMPARE(notifier->state().localBooks[0]->title, QStringLiteral("Otro"));
        const QString deviceId = notifier->state().localBooks[0]->id;
        QVERIFY(deviceId.startsWith("local_"));
        QCOMPARE(notifier->library()->count(), 2);
        QVERIFY(notifier->isDownloaded("7"));
        QVERIFY(!notifier->isDownloaded(deviceId));
    }

    void damagedRecordsLeaveTheInitialState()
    {
        Fixture f;
        syncWait(f.records.recordChapter({"7", "t", "{no", {}, "7"}, StoredChapterFile{"7", "1", "7/1.mp3"}));
        touch(f.dir.filePath("documents/downloads/7/1.mp3"));
        auto notifier = f.notifier();
        // The load reads the same records: once they are read here, its failure has happened.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.downloads.getAllDownloadedBooks()));
        QCoreApplication::processEvents();
        QCOMPARE(notifier->state().totalSize, 0);
        QVERIFY(notifier->state().downloadedBooks.isEmpty());
    }

    void downloadPublishesProgressAndEndsDownloaded()
    {
        Fixture f;
        f.server.route("/1.mp3", audio(300000));
        f.server.route("/2.mp3", audio(1000, 150));
        const AudiobookPtr niebla = book("42", "Niebla");
        const ChapterList chapters{chapterAt("1", f.url("/1.mp3")), chapterAt("2", f.url("/2.mp3"))};
        auto notifier = f.notifier();
        StateLog log(*notifier);

        auto running = notifier->downloadBook(niebla, chapters);
        QVERIFY(notifier->isDownloading("42"));
        QCOMPARE(notifier->state().chaptersTotal("42"), 2);
        // A second request for the same book does nothing while the first runs.
        syncWait(notifier->downloadBook(niebla, chapters), std::chrono::milliseconds(100));
        syncWait(std::move(running));

        QCOMPARE(f.server.requestsTo("/1.mp3").size(), 1);
        QCOMPARE(f.server.requestsTo("/2.mp3").size(), 1);
        QVERIFY(!notifier->isDownloading("42"));
        QVERIFY(notifier->isDownloaded("42"));
        QCOMPARE(notifier->state().totalSize, 301000);
        QVERIFY(notifier->state().progress.isEmpty());
        QCOMPARE(notifier->library()->count(), 1);

        // The bytes of the first chapter, then one chapter of two done, were shown while it ran;
        // the refreshed list showed before the book left the running downloads.
        bool sawBytes = false, sawOneDone = false;
        int refreshedAt = -1, leftAt = -1;
        for (int i = 0; i < log.states.size(); ++i) {
            const DownloadState& s = log.states[i];
            const DownloadProgress p = s.progress.value("42");
            sawBytes = sawBytes || (p.done == 0 && p.bytes == 300000);
            sawOneDone = sawOneDone || (p.done == 1 && p.total == 2 && s.isDownloading("42"));
            if (refreshedAt < 0 && s.isDownloaded("42"))
                refreshedAt = i;
            if (leftAt < 0 && i > 0 && !s.isDownloading("42"))
                leftAt = i;
        }
        QVERIFY(sawBytes);
        QVERIFY(sawOneDone);
        QVERIFY(refreshedAt >= 0 && leftAt > refreshedAt);
        QVERIFY(log.states[refreshedAt].isDownloading("42"));
    }

    void byteReportsAreSpacedOut()
    {
        Fixture f;
        f.server.route("/big.mp3", audio(4 * 1024 * 1024));
        auto countByteReports = [&](std::chrono::milliseconds interval, const QString& id) {
            auto notifier = f.notifier(interval);
            StateLog log(*notifier);
            syncWait(notifier->downloadBook(book(id), {chapterAt("1", f.url("/big.mp3"))}));
            // A report is a state showing a byte count the state before did not; other changes (the
            // initial load finishing meanwhile) carry the count along unchanged.
            int reports = 0;
            qint64 shown = 0;
            for (const DownloadState& s : log.states) {
                const qint64 bytes = s.progress.value(id).bytes;
                reports += bytes > 0 && bytes != shown ? 1 : 0;
                shown = bytes;
            }
            return reports;
        };
        QVERIFY(countByteReports(std::chrono::milliseconds(0), "a") > 1);
        QCOMPARE(countByteReports(std::chrono::hours(1), "b"), 1);
    }

    void failedDownloadLeavesTheListsAndPassesTheError()
    {
        Fixture f;
        f.server.route("/1.mp3", TestResponse::json("", 404));
        auto notifier = f.notifier();
        try {
            syncWait(notifier->downloadBook(book("9"), {chapterAt("1", f.url("/1.mp3"))}));
            QFAIL("the download should have failed");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::NotFound);
        }
        QVERIFY(!notifier->isDownloading("9"));
        QVERIFY(!notifier->isDownloaded("9"));
        QVERIFY(notifier->state().progress.isEmpty());
    }

    void deletingReloadsListsAndSize()
    {
        Fixture f;
        f.server.route("/1.mp3", audio(10));
        auto notifier = f.notifier();
        syncWait(notifier->downloadBook(book("9"), {chapterAt("1", f.url("/1.mp3"))}));
        QCOMPARE(notifier->state().totalSize, 10);
        syncWait(notifier->deleteBook("9"));
        QVERIFY(notifier->state().downloadedBooks.isEmpty());
        QCOMPARE(notifier->state().totalSize, 0);
        QCOMPARE(notifier->library()->count(), 0);
    }

    // A deletion takes the row out of the list at once; one that fails brings it back, as a notice.
    void removalHidesTheRowUntilItEnds()
    {
        Fixture f;
        f.server.route("/1.mp3", audio(10));
        auto notifier = f.notifier();
        syncWait(notifier->downloadBook(book("gone"), {chapterAt("1", f.url("/1.mp3"))}));
        syncWait(notifier->downloadBook(book("kept"), {chapterAt("1", f.url("/1.mp3"))}));
        // A link in place of a book's folder: its files can go, the link itself is no folder to remove.
        const QString folder = f.dir.filePath("documents/downloads/kept");
        QVERIFY(QDir().rename(folder, f.dir.filePath("elsewhere")));
        if (!QFile::link(f.dir.filePath("elsewhere"), folder))
            QSKIP("this file system has no symbolic links");
        OfflineLibraryModel* library = notifier->library();
        QCOMPARE(library->count(), 2);

        notifier->remove("gone");
        notifier->remove("kept");
        QCOMPARE(library->count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(f.notices.count(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!notifier->isDownloaded("gone"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(library->count(), 1, 30000);
        QCOMPARE(library->index(0).data(OfflineLibraryModel::BookIdRole).toString(), QStringLiteral("kept"));
        QVERIFY(notifier->isDownloaded("kept"));
        QVERIFY(f.notices.latestRetryable());
    }

    void scanFlow()
    {
        Fixture f;
        touch(f.profile("Music/Uno/1.mp3"));
        touch(f.profile("Music/Uno/cover.jpg"));
        touch(f.profile("Music/Dos/1.mp3"));
        auto notifier = f.notifier();
        StateLog log(*notifier);
        // The screens' scan announces what it found.
        QSignalSpy finished(notifier.get(), &DownloadNotifier::scanFinished);
        notifier->scan();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toInt(), 2);
        QVERIFY(log.states.first().isScanning);
        QCOMPARE(notifier->state().localBooks.size(), 2);
        QVERIFY(!notifier->state().isScanning);
        QCOMPARE(notifier->state().scanError, std::nullopt);
        QCOMPARE(notifier->library()->count(), 2);
        // The books come again once their files have been read, here with the image beside them.
        QCOMPARE(notifier->state().localBooks[1]->coverUrl, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(
            notifier->state().localBooks.size() == 2 && notifier->state().localBooks[1]->coverUrl, 30000);
        QCOMPARE(notifier->library()->count(), 2);

        // "Music" turned into a file: the scan fails, the books found before stay.
        QVERIFY(QDir(f.profile("Music")).removeRecursively());
        touch(f.profile("Music"));
        const auto before = notifier->state().localBooks;
        QVERIFY(!syncWait(notifier->scanLocalFiles()));
        QVERIFY(!notifier->state().isScanning);
        QVERIFY(!notifier->state().scanError.value_or("").isEmpty());
        QCOMPARE(notifier->state().localBooks, before);

        // The next scan clears the error as it starts; a refusal then reports the permission.
        log.states.clear();
        f.scanner.grant = false;
        const auto storedBefore = idsOf(f.storedScan());
        QVERIFY(!syncWait(notifier->scanLocalFiles()));
        // (A reload the earlier scan started may still report before this scan's first state.)
        const auto started = std::find_if(log.states.cbegin(), log.states.cend(),
                                          [](const DownloadState& state) { return state.isScanning; });
        QVERIFY(started != log.states.cend() && !started->scanError);
        QCOMPARE(notifier->state().scanError,
                 std::optional<QString>("Se necesitan permisos para acceder a los archivos de audio"));
        QCOMPARE(idsOf(f.storedScan()), storedBefore);
    }

    void scanResultTheDatabaseRefusesIsANoticeWithARetry()
    {
        Fixture f;
        touch(f.profile("Music/Uno/1.mp3"));
        auto notifier = f.notifier();
        // The stored books, none yet, are in before the scan.
        QSignalSpy loaded(notifier.get(), &DownloadNotifier::stateChanged);
        QVERIFY(loaded.wait(30000));
        const auto refuse = [&f](const char* statement) {
            syncWait(f.database.getFavorites());
            withSecondConnection(f.database.filePath(),
                                 [statement](QSqlDatabase& db) { QVERIFY(QSqlQuery(db).exec(statement)); });
        };
        refuse(
            "CREATE TRIGGER refuse BEFORE INSERT ON scanned_books BEGIN SELECT RAISE(ABORT, 'lleno'); END");
        QVERIFY(syncWait(notifier->scanLocalFiles()));
        QCOMPARE(notifier->state().localBooks.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.notices.count(), 1, 30000);
        QCOMPARE(f.notices.latestMessage(),
                 QStringLiteral("No se pudo guardar la lista de libros del dispositivo."));
        QVERIFY(f.storedScan().isEmpty());

        refuse("DROP TRIGGER refuse");
        QSignalSpy finished(notifier.get(), &DownloadNotifier::scanFinished);
        f.notices.retryLatest();
        QVERIFY(finished.wait(30000));
        QCOMPARE(f.storedScan().size(), 1);
    }

    void qmlSingletonFollowsTheState()
    {
        QTemporaryDir dir;
        TestHttpServer server;
        server.route("/api/feed/audiotracks",
                     TestResponse::json("{\"sections\":[{\"id\":\"1\",\"title\":\"Uno\",\"listen_url\":\"" +
                                        server.baseUrl().toEncoded() + "/1.mp3\"}]}"));
        server.route("/1.mp3", audio(2048));
        AppRoot app(Config::underRoot(dir.path(), server.baseUrl(), server.baseUrl()));
        Audiobook record;
        record.id = "33";
        record.title = "Cuentos";
        QQmlEngine engine;
        app.attach(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Quillora
            QtObject {
                id: root
                property book target
                property bool downloading: Downloads.state.isDownloading(root.target.id)
                property bool downloaded: Downloads.state.isDownloaded(root.target.id)
                property real size: Downloads.state.totalSize
                property int offline: Downloads.library.count
                property int localCount: Downloads.state.localCount
                property var scanned
                property var outcome
                property var action
                function download() { BookActions.download(root.target) }
                function scan() { Downloads.scan() }
                property Connections actions: Connections {
                    target: BookActions
                    function onFinished(bookId, action, outcome) {
                        if (bookId === root.target.id) {
                            root.action = action
                            root.outcome = outcome
                        }
                    }
                }
                property Connections scans: Connections {
                    target: Downloads
                    function onScanFinished(found) { root.scanned = found }
                }
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("target", QVariant::fromValue(Book(makeAudiobook(record))));

        // The detail screen's path: the chapters looked up, then the download begun.
        QMetaObject::invokeMethod(root.get(), "download");
        QTRY_COMPARE_WITH_TIMEOUT(root->property("outcome").toInt(), int(BookActions::Outcome::Started),
                                  30000);
        QCOMPARE(root->property("action").toInt(), int(BookActions::Action::Download));
        QTRY_VERIFY_WITH_TIMEOUT(root->property("downloaded").toBool(), 30000);
        QVERIFY(!root->property("downloading").toBool());
        QCOMPARE(root->property("size").toDouble(), 2048.0);
        QCOMPARE(root->property("offline").toInt(), 1);
        const ChapterList local =
            syncWait(app.downloadService().applyLocalPaths("33", {chapterAt("1", QUrl("x"))}));
        QCOMPARE(local.value(0).localPath,
                 std::optional<QString>(dir.filePath("documents/downloads/33/1.mp3")));

        // The scan does not list the downloaded folder again as a device book.
        QMetaObject::invokeMethod(root.get(), "scan");
        QTRY_VERIFY_WITH_TIMEOUT(root->property("scanned").isValid(), 30000);
        QCOMPARE(root->property("scanned").toInt(), 0);
        QCOMPARE(root->property("localCount").toInt(), 0);
        QCOMPARE(root->property("offline").toInt(), 1);
        QCOMPARE(app.notices().count(), 0);
    }

    // A download that fails part way, and a scan that fails, leave a notice offering to try again;
    // trying again finishes the download.
    void failuresAreNoticesWithARetry()
    {
        QTemporaryDir dir;
        TestHttpServer server;
        server.route("/api/feed/audiotracks",
                     TestResponse::json("{\"sections\":[{\"id\":\"1\",\"title\":\"Uno\",\"listen_url\":\"" +
                                        server.baseUrl().toEncoded() + "/1.mp3\"}]}"));
        server.route("/1.mp3", TestResponse::json("", 503));
        Config config = Config::underRoot(dir.path(), server.baseUrl(), server.baseUrl());
        config.environment.insert("USERPROFILE", dir.filePath("profile"));
        AppRoot app(config);
        Audiobook record;
        record.id = "34";
        record.title = "Novelas";
        const Book book(makeAudiobook(record));

        app.bookActions().download(book);
        QTRY_COMPARE_WITH_TIMEOUT(app.notices().count(), 1, 20000);
        QVERIFY(app.notices().latestRetryable());
        QVERIFY(!app.downloads().isDownloaded("34"));

        server.route("/1.mp3", audio(1024));
        app.notices().retryLatest();
        QTRY_VERIFY_WITH_TIMEOUT(app.downloads().isDownloaded("34"), 20000);
        QCOMPARE(app.notices().count(), 0);

        // "Music" is a file where a folder should be: the scan fails.
        touch(dir.filePath("profile/Music"));
        app.downloads().scan();
        QTRY_COMPARE_WITH_TIMEOUT(app.notices().count(), 1, 20000);
        QCOMPARE(app.notices().latestMessage(), *app.downloads().state().scanError);
        QVERIFY(app.notices().latestRetryable());
    }
};

QTEST_GUILESS_MAIN(DownloadNotifierTest)
#include "test_download_notifier.moc"
