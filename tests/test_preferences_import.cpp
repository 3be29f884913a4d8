// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A preferences file written by an older version, holding every kind of record, moves into the
// database on first start: the records read back through the services as before, and the file keeps
// only the settings, for good.

#include "app/app_root.h"
#include "app/download_notifier.h"
#include "app/player.h"
#include "generated_audio.h"
#include "records/failure.h"
#include "records/playback_progress.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/preferences.h"
#include "services/preferences_import.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString lazarillo = QStringLiteral("lazarillo_0902_librivox");
// Where the older version kept its downloads when the file was written.
const QString oldRoot = QStringLiteral("/home/ana/.local/share/Quillora/documents/downloads");

// The committed file, copied into a temporary data folder.
struct Rig {
    QTemporaryDir dir;
    QString preferencesPath = dir.filePath("preferences.ini");
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<RecordStore> records;

    Rig()
    {
        QFile::copy(QStringLiteral(QUILLORA_FIXTURES_DIR "/preferences/older-version.ini"), preferencesPath);
        QFile::setPermissions(preferencesPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        preferences = std::make_unique<Preferences>(preferencesPath);
        database = std::make_unique<DatabaseService>(dir.filePath("databases"));
        records = std::make_unique<RecordStore>(*database);
    }

    QString documents() const { return dir.filePath("documents"); }

    void import() { syncWait(preferences_import::run(*preferences, *records, oldRoot)); }
};

} // namespace

class PreferencesImportTest : public QObject {
    Q_OBJECT

private slots:
    void everyKindOfRecordMovesIntoTheDatabase()
    {
        Rig rig;
        // What the file held, read before the import empties it.
        QMap<QString, QString> before;
        for (const QString& key : rig.preferences->keys())
            before.insert(key, rig.preferences->getString(key).value_or(QString()));
        rig.import();

        // The file keeps the settings only, also as a fresh reader sees it.
        QCOMPARE(Preferences(rig.preferencesPath).keys(), QStringList({"playback_volume", "volume_boost"}));
        QCOMPARE(Preferences(rig.preferencesPath).getDouble("playback_volume"), 0.8);

        // Positions: the same text per book.
        for (const QString& id : {lazarillo, QStringLiteral("local_1469598103934665603")})
            QCOMPARE(syncWait(rig.records->progress(id)),
                     std::optional<QString>(before.value("progress_" + id)));
        QCOMPARE(PlaybackProgress::fromJsonText(*syncWait(rig.records->progress(lazarillo))).positionMs,
                 125000);

        // Downloads, read by a service whose data folder is not the one the file names: chapter files
        // follow the download root.
        QNetworkAccessManager network;
        DownloadService downloads(*rig.records, network, rig.documents());
        const QString root = QDir(rig.documents()).filePath("downloads");
        QCOMPARE(syncWait(downloads.getDownloadedBookIds()),
                 QStringList({lazarillo, "a", "a_b", "solo_titulo", "sin_datos"}));
        const QList<AudiobookPtr> books = syncWait(downloads.getAllDownloadedBooks());
        QCOMPARE(books.size(), 4);
        QCOMPARE(books[0]->toJsonText(), before.value("book_meta_" + lazarillo));
        QCOMPARE(books[0]->author, std::optional<QString>(QString::fromUtf8("Anónimo")));
        QCOMPARE(books[3]->title, QString::fromUtf8("Sólo el título"));
        QCOMPARE(books[3]->source, AudiobookSource::downloaded);
        QCOMPARE(syncWait(downloads.getStoredChapters(lazarillo))->size(), 2);
        QCOMPARE(syncWait(downloads.getLocalPath(lazarillo, "2")), root + "/" + lazarillo + "/2.mp3");
        // "dl_a_x_1" is book "a"'s chapter "x_1": its file lies in the folder of "a".
        QCOMPARE(syncWait(downloads.getLocalPath("a", "x_1")), root + "/a/x_1.mp3");
        QCOMPARE(syncWait(downloads.getLocalPath("a_b", "1")), root + "/a_b/1.mp3");
        QVERIFY(!syncWait(downloads.isChapterDownloaded("a", "b_1")));

        // Deleting one book removes its records only.
        syncWait(downloads.deleteBookDownloads("a"));
        QVERIFY(!syncWait(downloads.isChapterDownloaded("a", "x_1")));
        QVERIFY(syncWait(downloads.isChapterDownloaded("a_b", "1")));

        // The device scan: its books and each book's chapters.
        LocalLibraryService library(*rig.records, rig.documents(), QProcessEnvironment(), {},
                                    rig.dir.filePath("covers"));
        const QList<AudiobookPtr> scanned = syncWait(library.getScannedBooks());
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned[0]->title, QStringLiteral("Mi libro"));
        const ChapterList chapters = syncWait(library.getChaptersForBook(scanned[0]->id));
        QCOMPARE(chapters.size(), 2);
        QCOMPARE(chapters[1].localPath,
                 std::optional<QString>(QString::fromUtf8("/home/ana/Música/Mi_libro/cap_02.mp3")));
        QVERIFY(syncWait(library.getChaptersForBook("local_2")).isEmpty());
    }

    // A crash after the records were copied and before the file was rewritten leaves both: the next
    // start imports again, which changes nothing the app has written since, and then empties the file.
    void crashBetweenCopyAndRemovalRepeatsHarmlessly()
    {
        Rig rig;
        syncWait(rig.records->importLegacy(preferences_import::read(*rig.preferences, oldRoot)));
        const QString newer = PlaybackProgress{lazarillo, 4, 1000, std::nullopt}.toJsonText();
        syncWait(rig.records->saveProgress(lazarillo, newer));
        syncWait(rig.records->replaceScan({}));
        QNetworkAccessManager network;
        syncWait(DownloadService(*rig.records, network, rig.documents()).deleteBookDownloads("a_b"));

        rig.import();

        QCOMPARE(rig.preferences->keys(), QStringList({"playback_volume", "volume_boost"}));
        QCOMPARE(syncWait(rig.records->progress(lazarillo)), std::optional<QString>(newer));
        DownloadService downloads(*rig.records, network, rig.documents());
        QCOMPARE(syncWait(downloads.getDownloadedBookIds()),
                 QStringList({lazarillo, "a", "solo_titulo", "sin_datos"}));
        QVERIFY(!syncWait(downloads.isChapterDownloaded("a_b", "1")));
        LocalLibraryService library(*rig.records, rig.documents(), QProcessEnvironment(), {},
                                    rig.dir.filePath("covers"));
        QVERIFY(syncWait(library.getScannedBooks()).isEmpty());
    }

    // When the database cannot take the records, the file keeps them for the next start.
    void failedCopyKeepsTheRecordsInTheFile()
    {
        Rig rig;
        const QStringList keys = rig.preferences->keys();
        QVERIFY(QDir(rig.dir.path()).mkpath("databases/quillora.db")); // a folder where the file goes
        QVERIFY_THROWS_EXCEPTION(Failure, rig.import());
        QCOMPARE(Preferences(rig.preferencesPath).keys(), keys);
    }

    // Through the app's own wiring: an older file is emptied of its records at start, and a scan, a
    // download and playback put nothing back into it.
    void theAppKeepsNoRecordInThePreferencesFile()
    {
        TestHttpServer server;
        TestResponse tone;
        tone.body = wavTone(3);
        tone.headers = {{"Content-Type", "audio/wav"}};
        server.route("/1.wav", tone);
        QTemporaryDir root;
        Config config = Config::underRoot(root.path(), server.baseUrl(), server.baseUrl());
        config.audioOutput = QStringLiteral("null");
        QFile::copy(QStringLiteral(QUILLORA_FIXTURES_DIR "/preferences/older-version.ini"),
                    config.preferencesPath);
        QFile::setPermissions(config.preferencesPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Audiobook record;
        record.id = QStringLiteral("tono");
        record.title = QStringLiteral("Tono");
        const AudiobookPtr book = makeAudiobook(record);
        Chapter chapter;
        chapter.id = QStringLiteral("1");
        chapter.title = QStringLiteral("Uno");
        chapter.audioUrl = server.baseUrl().toString() + QStringLiteral("/1.wav");
        {
            AppRoot app(config);
            QVERIFY(syncWait(app.downloads().scanLocalFiles()));
            syncWait(app.downloads().downloadBook(book, {chapter}));
            const ChapterList local = syncWait(app.downloadService().applyLocalPaths(book->id, {chapter}));
            QVERIFY(local[0].localPath);
            syncWait(app.player().playBook(book, local, 0));
            QTRY_VERIFY_WITH_TIMEOUT(app.audioPlayerService().positionMs() > 200, 30000);
            app.audioPlayerService().pause();
        }
        QCOMPARE(Preferences(config.preferencesPath).keys(),
                 QStringList({"playback_volume", "volume_boost"}));

        AppRoot again(config);
        const std::optional<QString> saved = syncWait(again.records().progress(book->id));
        QVERIFY(saved);
        QVERIFY(PlaybackProgress::fromJsonText(*saved).positionMs > 200);
        QVERIFY(syncWait(again.records().progress(lazarillo)));
        QCOMPARE(syncWait(again.downloadService().getDownloadedBookIds()).last(), book->id);
    }

    // A scan result damaged by hand cannot be read, as before; it is dropped rather than kept.
    void damagedScanResultIsDropped()
    {
        QTemporaryDir dir;
        Preferences preferences(dir.filePath("preferences.ini"));
        preferences.setString("scanned_local_books", "{\"books\":[{\"id\":");
        preferences.setString("progress_1", "{}");
        const LegacyRecords records = preferences_import::read(preferences, oldRoot);
        QVERIFY(!records.scan);
        QCOMPARE(records.progress.size(), 1);
        QCOMPARE(preferences_import::recordKeys(preferences),
                 QStringList({"progress_1", "scanned_local_books"}));
    }

    // A damaged file can hold a key without a value, or a chapter file that is not an absolute path:
    // neither is a record, and the rest still moves.
    void keysThatNameNoValueOrFileHoldNoRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n"
                   "progress_1=@Invalid()\n"
                   "dl_1_2=@Invalid()\n"
                   "dl_1_3=../../../.ssh/id_rsa\n"
                   "dl_1_4=\n"
                   "dl_1_5=" +
                   oldRoot.toUtf8() + "/1/5.mp3\n");
        file.close();
        const LegacyRecords records = preferences_import::read(Preferences(path), oldRoot);
        QVERIFY(records.progress.isEmpty());
        QCOMPARE(records.downloads.chapters.size(), 1);
        QCOMPARE(records.downloads.chapters[0].chapterId, QStringLiteral("5"));
        QCOMPARE(records.downloads.chapters[0].file, QStringLiteral("1/5.mp3"));
    }
};

QTEST_GUILESS_MAIN(PreferencesImportTest)
#include "test_preferences_import.moc"
