// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Chapters inside files through real libmpv (ao=null): an .m4b made by ffmpeg, played from the disk
// and as the only audio of an Internet Archive item served on the loopback, and a device folder of one
// recording with a cue sheet beside it; each shows its inner chapters again at once after a restart.
#include "app/app_root.h"
#include "app/player.h"
#include "generated_audio.h"
#include "records/playback_progress.h"
#include "services/archive_api.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/local_library_service.h"
#include "services/mpv_audio_engine.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int slow = 20000; // ms; generous, the machine is shared
const QStringList parts{"Primera parte", "Segunda parte", "Tercera parte"};

QStringList titlesOf(const AudioPlayerService& service)
{
    QStringList titles;
    for (const Chapter& chapter : service.chapters())
        titles << chapter.title;
    return titles;
}

// An app over folders in `dir`, its catalogues at `server`, and the device's folders below
// `dir`/perfil, playing through libmpv with no sound output.
std::unique_ptr<AppRoot> appIn(const QTemporaryDir& dir, const QUrl& server = {})
{
    Config config = Config::underRoot(dir.path(), server, server);
    config.audioOutput = QStringLiteral("null");
    config.environment.insert("USERPROFILE", dir.filePath("perfil"));
    return std::make_unique<AppRoot>(config);
}

// Whether `value` is within `slack` of `expected`.
bool near(qint64 value, qint64 expected, qint64 slack = 250)
{
    return std::abs(value - expected) <= slack;
}

} // namespace

class ChapterMarksTest : public QObject {
    Q_OBJECT

private slots:
    // Three chapters of two seconds: the list shows them, each one's length and the position in it
    // are its own, a seek stays inside its chapter, next and previous move between them, playing on
    // crosses from one to the next, and the end of the last one is the end of the book.
    void generatedM4bShowsAndNavigatesItsChapters()
    {
        QTemporaryDir dir;
        const QString m4b = m4bWithChapters(dir.path(), "libro.m4b", 6, parts);
        QVERIFY(!m4b.isEmpty());
        Preferences preferences(dir.filePath("preferences.ini"));
        DatabaseService database(dir.filePath("databases"));
        RecordStore records(database);
        AudioPlayerService service(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences,
                                   records, 50ms);
        Chapter file;
        file.id = QStringLiteral("1");
        file.title = QStringLiteral("Libro");
        file.audioUrl = QStringLiteral("https://example.invalid/libro.m4b");
        file.localPath = m4b;
        syncWait(service.loadBook(book("m4b", QStringLiteral("Libro m4b")), {file}, 0));
        QCOMPARE(titlesOf(service), parts);
        QCOMPARE(service.currentIndex(), 0);
        QCOMPARE(service.durationMs(), 2000);

        service.seek(1500ms);
        QTRY_VERIFY_WITH_TIMEOUT(near(service.positionMs(), 1500), slow);
        QCOMPARE(service.currentIndex(), 0);
        // Played on from there, it crosses into the second chapter, whose position starts again.
        syncWait(service.play());
        QTRY_COMPARE_WITH_TIMEOUT(service.currentIndex(), 1, slow);
        QCOMPARE(service.currentChapterTitle(), QStringLiteral("Segunda parte"));
        QVERIFY2(service.positionMs() < 1000, qPrintable(QString::number(service.positionMs())));
        QCOMPARE(service.durationMs(), 2000);

        // Early in a chapter, previous goes to the one before; next comes back.
        syncWait(service.playPrevious());
        QCOMPARE(service.currentIndex(), 0);
        QVERIFY2(service.positionMs() < 500, qPrintable(QString::number(service.positionMs())));
        service.pause();
        syncWait(service.playNext());
        QCOMPARE(service.currentIndex(), 1);
        service.pause();
        service.seek(1000ms);
        QTRY_VERIFY_WITH_TIMEOUT(near(service.positionMs(), 1000), slow);
        QCOMPARE(service.currentIndex(), 1);
        service.dispose();
        const PlaybackProgress saved = PlaybackProgress::fromJsonText(*syncWait(records.progress("m4b")));
        QCOMPARE(saved.chapterIndex, 0); // the file, at the place in it
        QVERIFY2(near(saved.positionMs, 3000), qPrintable(QString::number(saved.positionMs)));

        // The last chapter runs to the file's end, and the book ends with it.
        AudioPlayerService again(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences,
                                 records, 50ms);
        QSignalSpy finished(&again, &AudioPlayerService::bookFinished);
        syncWait(again.loadBook(book("m4b", QStringLiteral("Libro m4b")), {file}, 0, 4500ms));
        QCOMPARE(again.currentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(near(again.positionMs(), 500), slow);
        QVERIFY2(near(again.durationMs(), 2000, 100), qPrintable(QString::number(again.durationMs())));
        syncWait(again.play());
        QVERIFY(finished.wait(slow));
        QCOMPARE(again.currentIndex(), 2);
    }

    // An Internet Archive item whose only audio is its .m4b becomes a book of that one file, which
    // plays from the server as its three chapters; after a restart the book is back with them before
    // anything is fetched again.
    void archiveItemOfOneM4bPlaysAsItsChapters()
    {
        QTemporaryDir dir;
        const QString m4b = m4bWithChapters(dir.path(), "cuentos.m4b", 6, parts);
        QVERIFY(!m4b.isEmpty());
        QFile file(m4b);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TestResponse audio;
        audio.body = file.readAll();
        audio.headers = {{"Content-Type", "audio/mp4"}};
        TestHttpServer server;
        server.route("/metadata/cuentos_1101_librivox", TestResponse::json(R"({"files":[
                         {"name":"cuentos_1101_librivox.m4b","format":"LibriVox Apple Audiobook","length":"6.00"},
                         {"name":"cuentos_1101.jpg","format":"JPEG"},
                         {"name":"cuentos_1101_librivox_64kb_mp3.zip","format":"64Kbps MP3 ZIP"}]})"));
        server.route("/download/cuentos_1101_librivox/cuentos_1101_librivox.m4b", audio);
        const AudiobookPtr book =
            audiobookFromArchiveJson({{"identifier", "cuentos_1101_librivox"}, {"title", "Cuentos"}});
        {
            std::unique_ptr<AppRoot> app = appIn(dir, server.baseUrl());
            const ChapterList files = syncWait(app->lookups().waitForChapters(book));
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.first().audioUrl, server.baseUrl().toString() +
                                                 "/download/cuentos_1101_librivox/cuentos_1101_librivox.m4b");
            QCOMPARE(files.first().durationSecs, 6);

            syncWait(app->player().playBook(book, files), std::chrono::milliseconds(slow));
            AudioPlayerService& service = app->audioPlayerService();
            QCOMPARE(titlesOf(service), parts);
            QCOMPARE(app->player().chapters()->count(), 3);
            QCOMPARE(service.durationMs(), 2000);
            syncWait(service.playNext());
            QCOMPARE(service.currentIndex(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(service.positionMs() > 300, slow);
            service.pause();
            QVERIFY(
                !server.requestsTo("/download/cuentos_1101_librivox/cuentos_1101_librivox.m4b").isEmpty());
        }
        server.clearRequests();
        std::unique_ptr<AppRoot> app = appIn(dir, server.baseUrl());
        AudioPlayerService& service = app->audioPlayerService();
        QTRY_VERIFY_WITH_TIMEOUT(service.hasBook(), slow);
        QCOMPARE(titlesOf(service), parts);
        QCOMPARE(service.currentIndex(), 1);
        QVERIFY(service.positionMs() > 300);
        QVERIFY(server.requests().isEmpty());
    }

    // A device folder of one recording and a cue sheet naming it: the scan makes it a book of one
    // file, which plays as the sheet's tracks; after a restart they are back at once.
    void deviceRecordingWithACueSheetPlaysAsItsTracks()
    {
        QTemporaryDir dir;
        const QDir folder(dir.filePath("perfil/Music/Marianela"));
        QVERIFY(folder.mkpath("."));
        QFile audio(folder.filePath("Marianela.wav"));
        QVERIFY(audio.open(QIODevice::WriteOnly));
        audio.write(wavTone(6.0));
        audio.close();
        QFile sheet(folder.filePath("Marianela.cue"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write(
            QStringLiteral("TITLE \"Marianela\"\r\nFILE \"Marianela.wav\" WAVE\r\n"
                           "  TRACK 01 AUDIO\r\n    TITLE \"Perdido\"\r\n    INDEX 01 00:00:00\r\n"
                           "  TRACK 02 AUDIO\r\n    TITLE \"Guiado\"\r\n    INDEX 01 00:02:00\r\n"
                           "  TRACK 03 AUDIO\r\n    TITLE \"Un socavón\"\r\n    INDEX 01 00:04:00\r\n")
                .toLatin1());
        sheet.close();
        const QStringList tracks{"Perdido", "Guiado", "Un socavón"};
        {
            std::unique_ptr<AppRoot> app = appIn(dir);
            const QList<AudiobookPtr> books = syncWait(app->localLibraryService().scanDevice());
            QCOMPARE(books.size(), 1);
            const ChapterList files = syncWait(app->lookups().waitForChapters(books.first()));
            QCOMPARE(files.size(), 1);

            syncWait(app->player().playBook(books.first(), files), std::chrono::milliseconds(slow));
            AudioPlayerService& service = app->audioPlayerService();
            service.pause();
            QTRY_COMPARE_WITH_TIMEOUT(titlesOf(service), tracks, slow);
            QCOMPARE(service.durationMs(), 2000);
            syncWait(service.playChapter(2));
            service.pause();
            QCOMPARE(service.currentChapterTitle(), QStringLiteral("Un socavón"));
            QVERIFY2(near(service.durationMs(), 2000, 100),
                     qPrintable(QString::number(service.durationMs())));
            QTRY_VERIFY_WITH_TIMEOUT(service.positionMs() < 500, slow);
        }
        std::unique_ptr<AppRoot> app = appIn(dir);
        AudioPlayerService& service = app->audioPlayerService();
        QTRY_VERIFY_WITH_TIMEOUT(service.hasBook(), slow);
        QCOMPARE(titlesOf(service), tracks);
        QCOMPARE(service.currentIndex(), 2);
    }
};

QTEST_MAIN(ChapterMarksTest)
#include "test_chapter_marks.moc"
