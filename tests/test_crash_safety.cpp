// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stored state survives the process being killed at any moment: a helper program downloads a
// book, deletes it, scans the device, or saves its listening position while it writes the catalogue
// cache, and is killed with SIGKILL at random moments and right after each chapter file is put in
// place. After every kill the database must pass its integrity check (and the service's own check at
// the open, which would set it aside otherwise), every recorded chapter must be a whole file, a book
// with recorded chapters must be listed, a saved position must be a whole record, and a scan result
// must be whole or absent.

#include "records/audiobook.h"
#include "records/playback_progress.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

using namespace std::chrono_literals;

namespace {

const QString bookId = QStringLiteral("libro");

QByteArray bodyOf(int chapter)
{
    return randomBytes(20000 + chapter * 4099, quint32(chapter + 7));
}

// The database of a data folder as the app opens it after a crash, and its records.
struct Stores {
    explicit Stores(const QString& dataDir)
        : database(dataDir + QStringLiteral("/databases"))
        , records(database)
    {}
    // Whether the open found the file damaged and set it aside: after a kill it never should.
    bool setAside() { return syncWait(database.damagedCopy()).has_value(); }

    DatabaseService database;
    RecordStore records;
};

// What SQLite itself says of the file, through a connection of its own.
QString integrityOf(const QString& path)
{
    QString result;
    {
        QSqlDatabase peek = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        peek.setDatabaseName(path);
        if (peek.open()) {
            QSqlQuery check(QStringLiteral("PRAGMA integrity_check"), peek);
            if (check.next())
                result = check.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return result;
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT

    TestHttpServer server;
    QHash<int, QByteArray> bodies;
    QRandomGenerator random{20240502};

    QString helperPath() const { return QStringLiteral(QUILLORA_CRASH_HELPER); }

    QByteArray body(int chapter)
    {
        if (!bodies.contains(chapter))
            bodies.insert(chapter, bodyOf(chapter));
        return bodies.value(chapter);
    }

    // Starts the helper; `killAtRename` > 0 makes it kill itself after that many chapters put in place.
    void start(QProcess& helper, const QStringList& arguments, int killAtRename = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLORA_KILL_AT_RENAME"), QString::number(killAtRename));
        helper.setProcessEnvironment(environment);
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(helperPath(), arguments);
        QVERIFY2(helper.waitForStarted(10000), qPrintable(helper.errorString()));
    }

    // Waits for the helper to end, serving its requests meanwhile.
    void waitForEnd(QProcess& helper)
    {
        QTRY_VERIFY_WITH_TIMEOUT(helper.state() == QProcess::NotRunning, 60000);
    }

    void runToEnd(const QStringList& arguments)
    {
        QProcess helper;
        start(helper, arguments);
        waitForEnd(helper);
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
    }

    QStringList downloadArguments(const QString& dataDir, int chapters) const
    {
        return {QStringLiteral("download"), dataDir, server.baseUrl().toString(), QString::number(chapters)};
    }

    // The state a download or a deletion leaves, after any kill: files, records and listing agree.
    // Gives the number of chapters recorded.
    int checkDownloadState(const QString& dataDir, int chapters, bool complete)
    {
        Stores stores(dataDir);
        QNetworkAccessManager network;
        DownloadService service(stores.records, network, dataDir + QStringLiteral("/documents"));
        const QStringList listed = syncWait(service.getDownloadedBookIds());
        [&] {
            QVERIFY(!stores.setAside());
            QCOMPARE(integrityOf(stores.database.filePath()), QStringLiteral("ok"));
        }();

        int recorded = 0;
        for (int i = 0; i < chapters; ++i) {
            const std::optional<QString> file =
                syncWait(service.getLocalPath(bookId, QStringLiteral("c%1").arg(i)));
            if (!file)
                continue;
            ++recorded;
            if (readFile(*file) != body(i))
                QTest::qFail(qPrintable(QStringLiteral("recorded chapter %1 is not whole").arg(i)), __FILE__,
                             __LINE__);
        }
        if (recorded > 0) {
            [&] {
                QVERIFY2(listed.contains(bookId), "a book with recorded chapters is listed as downloaded");
                const AudiobookPtr book = syncWait(service.getBookMetadata(bookId));
                QVERIFY(book);
                QCOMPARE(book->title, QStringLiteral("Libro"));
            }();
        }
        if (complete) {
            [&] {
                QCOMPARE(recorded, chapters);
                qint64 expected = 0;
                for (int i = 0; i < chapters; ++i)
                    expected += body(i).size();
                QCOMPARE(syncWait(service.getDownloadSize()), expected);
                QCOMPARE(bytesUnder(dataDir + QStringLiteral("/documents/downloads")), expected);
            }();
        }
        return recorded;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(helperPath()), "build quillora_crash_helper first");
        server.fallback([this](const TestRequest& request) {
            TestResponse response;
            response.body = body(request.path.mid(request.path.lastIndexOf('c') + 1).chopped(4).toInt());
            response.headers = {{"Content-Type", "audio/mpeg"}};
            response.delayMs = int(random.bounded(40));
            return response;
        });
    }

    // A three-chapter book, killed right after each chapter's file is put in place, before its record
    // is written, then resumed.
    void killedAfterEachChapterPutInPlace()
    {
        int kills = 0;
        for (int rename = 1; rename <= 4; ++rename) {
            QTemporaryDir dataDir;
            QProcess helper;
            start(helper, downloadArguments(dataDir.path(), 3), rename);
            waitForEnd(helper);
            if (helper.exitStatus() == QProcess::NormalExit) {
                // Every chapter has been passed: the download completed without a kill.
                QCOMPARE(helper.exitCode(), 0);
                break;
            }
            ++kills;
            QCOMPARE(checkDownloadState(dataDir.path(), 3, false), rename - 1);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after a kill at chapter %1").arg(rename)));

            runToEnd(downloadArguments(dataDir.path(), 3));
            checkDownloadState(dataDir.path(), 3, true);
        }
        QCOMPARE(kills, 3);
    }

    // A writer killed between creating the preferences lock and writing its identity into it leaves
    // an empty lock: the next start clears it rather than stall every write until it is old. A lock
    // that a live writer holds stays, even while still empty.
    void emptyPreferencesLockLeftByAKilledWriter()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir dataDir;
        const QString path = dataDir.filePath(QStringLiteral("preferences.ini"));
        QFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
        Preferences(path).getString(QStringLiteral("k"));
        QVERIFY2(lock.exists(), "a held lock was removed");

        lock.close();
        Preferences preferences(path);
        QVERIFY2(!lock.exists(), "an abandoned lock was kept");
        preferences.setString(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(Preferences(path).getString(QStringLiteral("k")), QStringLiteral("v"));
#else
        QSKIP("the lock is held through flock() only on Unix");
#endif
    }

    // A three-chapter book, killed at random moments until a run completes it.
    void killedAtRandomMomentsDuringADownload()
    {
        QTemporaryDir dataDir;
        for (int kill = 0; kill < 10; ++kill) {
            QProcess helper;
            start(helper, downloadArguments(dataDir.path(), 3));
            QTest::qWait(int(random.bounded(20, 400)));
            helper.kill();
            waitForEnd(helper);
            checkDownloadState(dataDir.path(), 3, false);
        }
        runToEnd(downloadArguments(dataDir.path(), 3));
        checkDownloadState(dataDir.path(), 3, true);
    }

    // A book of 60 chapters, deleted by a process killed at random moments: its records go all at
    // once, never leaving one that names a removed file, and a later deletion finishes the job.
    void killedAtRandomMomentsDuringADeletion()
    {
        constexpr int chapters = 60;
        for (int round = 0; round < 6; ++round) {
            QTemporaryDir dataDir;
            runToEnd(downloadArguments(dataDir.path(), chapters));
            QProcess helper;
            start(helper, {QStringLiteral("delete"), dataDir.path()});
            QTest::qWait(int(random.bounded(0, 60)));
            helper.kill();
            waitForEnd(helper);
            const int recorded = checkDownloadState(dataDir.path(), chapters, false);
            QVERIFY2(recorded == 0 || recorded == chapters, "a deletion removes the records all at once");

            runToEnd({QStringLiteral("delete"), dataDir.path()});
            QCOMPARE(checkDownloadState(dataDir.path(), chapters, false), 0);
            QVERIFY(!QFileInfo::exists(dataDir.filePath(QStringLiteral("documents/downloads/libro"))));
        }
    }

    // Scans of 300 folders over and over, killed at random moments: the stored result is always one
    // scan's, whole. A first scan is stored before, so that every later kill lands on a stored result
    // however slow the machine.
    void killedAtRandomMomentsWhileScanning()
    {
        constexpr int folders = 300;
        constexpr int files = 4;
        QTemporaryDir dataDir;
        const QString music = dataDir.filePath(QStringLiteral("music"));
        for (int folder = 0; folder < folders; ++folder)
            for (int file = 0; file < files; ++file)
                touch(QStringLiteral("%1/libro %2/%3.mp3").arg(music).arg(folder).arg(file));
        {
            Stores stores(dataDir.path());
            LocalLibraryService library(stores.records, dataDir.filePath(QStringLiteral("documents")),
                                        QProcessEnvironment(), {music},
                                        dataDir.filePath(QStringLiteral("covers")));
            syncWait(library.scanDevice());
        }
        for (int kill = 0; kill < 8; ++kill) {
            QProcess helper;
            start(helper, {QStringLiteral("scan"), dataDir.path(), music});
            QTest::qWait(int(random.bounded(100, 800)));
            helper.kill();
            waitForEnd(helper);
            QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

            Stores stores(dataDir.path());
            LocalLibraryService library(stores.records, dataDir.filePath(QStringLiteral("documents")),
                                        QProcessEnvironment(), {music},
                                        dataDir.filePath(QStringLiteral("covers")));
            const QList<AudiobookPtr> books = syncWait(library.getScannedBooks());
            QVERIFY(!stores.setAside());
            QCOMPARE(integrityOf(stores.database.filePath()), QStringLiteral("ok"));
            QVERIFY2(books.size() == folders, qPrintable(QString::number(books.size())));
            for (const AudiobookPtr& book : books)
                QCOMPARE(syncWait(library.getChaptersForBook(book->id)).size(), files);
        }
    }

    // Position saves every millisecond and cache batches back to back, killed at random moments.
    void killedAtRandomMomentsWhileSavingProgress()
    {
        QTemporaryDir dataDir;
        const auto savedText = [&] {
            Stores stores(dataDir.path());
            return syncWait(stores.records.progress(bookId));
        };
        std::optional<QDateTime> lastSaved;
        for (int kill = 0; kill < 10; ++kill) {
            const std::optional<QString> before = savedText();
            QProcess helper;
            start(helper, {QStringLiteral("progress"), dataDir.path()});
            // Every other round lets the helper save once before the random wait, so that kills land
            // while it saves even on a machine too busy to start it within the wait.
            if (kill % 2 == 1)
                QTRY_VERIFY_WITH_TIMEOUT(savedText() != before, 30000);
            QTest::qWait(int(random.bounded(150, 500)));
            helper.kill();
            waitForEnd(helper);
            QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

            // The position is the one saved before or a later one, never lost.
            const std::optional<QString> saved = savedText();
            if (before)
                QVERIFY(saved.has_value());
            if (saved) {
                const PlaybackProgress progress = PlaybackProgress::fromJsonText(*saved);
                QCOMPARE(progress.bookId, bookId);
                QVERIFY(progress.chapterIndex >= 0 && progress.chapterIndex < 8);
                QVERIFY(progress.positionMs >= 0);
                QVERIFY(progress.updatedAt.has_value());
                if (lastSaved)
                    QVERIFY(*progress.updatedAt >= *lastSaved);
                lastSaved = progress.updatedAt;
            }

            Stores stores(dataDir.path());
            const QList<AudiobookPtr> cached = syncWait(stores.database.getCachedBooks());
            QVERIFY(cached.size() <= DatabaseService::cachedBooksLimit);
            QVERIFY(!stores.setAside());
            QCOMPARE(integrityOf(stores.database.filePath()), QStringLiteral("ok"));
            {
                QSqlDatabase peek =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
                peek.setDatabaseName(stores.database.filePath());
                QVERIFY(peek.open());
                // Each batch is one transaction: all of its 20 rows are there, or none.
                QSqlQuery batches(QStringLiteral("SELECT substr(id, 1, instr(id, '-') - 1), count(*) "
                                                 "FROM catalog_cache GROUP BY 1 HAVING count(*) <> 20"),
                                  peek);
                QVERIFY2(!batches.next(), "a batch of the cache is only partly written");
            }
            QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        }
        QVERIFY2(lastSaved.has_value(), "the helper must have saved a position");
    }
};

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "test_crash_safety.moc"
