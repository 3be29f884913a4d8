// The stored state survives the process being killed at any moment: a helper program downloads a
// book, or saves its listening position while it writes the catalogue cache, and is killed with
// SIGKILL at random moments and right after each write of the preferences file. After every kill the
// preferences file and the database must open and read, every recorded chapter must be a whole file,
// a book with recorded chapters must be listed, and the saved position must be a whole record.

#include "models/audiobook.h"
#include "models/playback_progress.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/preferences.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/file.h>

using namespace std::chrono_literals;

namespace {

const QString bookId = QStringLiteral("libro");

QByteArray bodyOf(int chapter)
{
    return randomBytes(200000 + chapter * 4099, quint32(chapter + 7));
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT

    TestHttpServer server;
    QList<QByteArray> bodies;
    QRandomGenerator random{20240502};

    QString helperPath() const { return QStringLiteral(QUILLORA_CRASH_HELPER); }

    // Starts the helper; `killAtWrite` > 0 makes it kill itself after that many preferences writes.
    void start(QProcess& helper, const QStringList& arguments, int killAtWrite = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLORA_KILL_AT_PREFERENCES_WRITE"),
                           QString::number(killAtWrite));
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

    QStringList downloadArguments(const QString& dataDir, int chapters) const
    {
        return {QStringLiteral("download"), dataDir, server.baseUrl().toString(), QString::number(chapters)};
    }

    // The state a download leaves, after any kill: files, records and listing agree.
    void checkDownloadState(const QString& dataDir, int chapters, bool complete)
    {
        const QString path = dataDir + QStringLiteral("/preferences.ini");
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        Preferences preferences(path);
        QNetworkAccessManager network;
        DownloadService service(preferences, network, dataDir + QStringLiteral("/documents"));

        int recorded = 0;
        for (int i = 0; i < chapters; ++i) {
            const std::optional<QString> file =
                syncWait(service.getLocalPath(bookId, QStringLiteral("c%1").arg(i)));
            if (!file)
                continue;
            ++recorded;
            QVERIFY2(readFile(*file) == bodies[i],
                     qPrintable(QStringLiteral("recorded chapter %1 is not whole").arg(i)));
        }
        if (recorded > 0) {
            QVERIFY2(syncWait(service.getDownloadedBookIds()).contains(bookId),
                     "a book with recorded chapters is listed as downloaded");
            const AudiobookPtr book = syncWait(service.getBookMetadata(bookId));
            QVERIFY(book);
            QCOMPARE(book->title, QStringLiteral("Libro"));
        }
        if (complete) {
            QCOMPARE(recorded, chapters);
            qint64 expected = 0;
            for (int i = 0; i < chapters; ++i)
                expected += bodies[i].size();
            QCOMPARE(syncWait(service.getDownloadSize()), expected);
            QCOMPARE(bytesUnder(dataDir + QStringLiteral("/documents/downloads")), expected);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(helperPath()), "build quillora_crash_helper first");
        for (int i = 0; i < 3; ++i)
            bodies << bodyOf(i);
        server.fallback([this](const TestRequest& request) {
            TestResponse response;
            response.body =
                bodies.value(request.path.mid(request.path.lastIndexOf('c') + 1).chopped(4).toInt());
            response.headers = {{"Content-Type", "audio/mpeg"}};
            response.delayMs = int(random.bounded(40));
            return response;
        });
    }

    // A one-chapter book, killed right after each preferences write in turn, then resumed.
    void killedAfterEachPreferencesWrite()
    {
        int kills = 0;
        for (int write = 1; write <= 12; ++write) {
            QTemporaryDir dataDir;
            QProcess helper;
            start(helper, downloadArguments(dataDir.path(), 1), write);
            waitForEnd(helper);
            if (helper.exitStatus() == QProcess::NormalExit) {
                // Every write has been passed: the download completed without a kill.
                QCOMPARE(helper.exitCode(), 0);
                break;
            }
            ++kills;
            checkDownloadState(dataDir.path(), 1, false);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after a kill at write %1").arg(write)));

            QProcess resumed;
            start(resumed, downloadArguments(dataDir.path(), 1));
            waitForEnd(resumed);
            QCOMPARE(resumed.exitStatus(), QProcess::NormalExit);
            QCOMPARE(resumed.exitCode(), 0);
            checkDownloadState(dataDir.path(), 1, true);
        }
        QVERIFY2(kills >= 3, "the helper must have been stopped at each of the download's writes");
    }

    // A writer killed between creating the preferences lock and writing its identity into it leaves
    // an empty lock: the next start clears it rather than stall every write until it is old. A lock
    // that a live writer holds stays, even while still empty.
    void emptyPreferencesLockLeftByAKilledWriter()
    {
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
        QProcess helper;
        start(helper, downloadArguments(dataDir.path(), 3));
        waitForEnd(helper);
        QCOMPARE(helper.exitCode(), 0);
        checkDownloadState(dataDir.path(), 3, true);
    }

    // Position saves every millisecond and cache batches back to back, killed at random moments.
    void killedAtRandomMomentsWhileSavingProgress()
    {
        QTemporaryDir dataDir;
        const QString path = dataDir.filePath(QStringLiteral("preferences.ini"));
        const auto savedText = [&] {
            return Preferences(path).getString(QStringLiteral("progress_") + bookId);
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

            QCOMPARE(QSettings(path, QSettings::IniFormat).status(), QSettings::NoError);
            const std::optional<QString> saved = savedText();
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

            DatabaseService database(dataDir.filePath(QStringLiteral("databases")));
            const QList<AudiobookPtr> cached = syncWait(database.getCachedBooks());
            QVERIFY(cached.size() <= DatabaseService::cachedBooksLimit);
            {
                QSqlDatabase peek =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
                peek.setDatabaseName(database.filePath());
                QVERIFY(peek.open());
                QSqlQuery check(QStringLiteral("PRAGMA integrity_check"), peek);
                QVERIFY(check.next());
                QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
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
