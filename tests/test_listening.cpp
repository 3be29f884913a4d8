// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Listening across sessions: the last book put back at start, speeds per book, how far each book is,
// finished marks, rewinding on resume and the skip amounts. A scripted engine and a test clock where
// positions and times must be exact; real libmpv (ao=null) where playback itself matters.
#include "app/app_root.h"
#include "app/format.h"
#include "generated_audio.h"
#include "playback_rig.h"
#include "records/book_position.h"
#include "services/mpv_audio_engine.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QWindow>
#include <cmath>

using Position = AudioEngine::Position;

namespace {

constexpr auto slow = 10000; // ms; generous, the machine is shared

// `count` chapters of `seconds` each.
ChapterList timedChapters(int count, qint64 seconds)
{
    ChapterList chapters = someChapters(count);
    for (Chapter& chapter : chapters)
        chapter.durationSecs = seconds;
    return chapters;
}

QStringList idsOf(const BookListModel& model)
{
    QStringList ids;
    for (const AudiobookPtr& book : model.books())
        ids << book->id;
    return ids;
}

// Plays `book` at `seconds` into the chapter at `index`, then pauses there (which saves it).
void listenTo(Rig& rig, const QString& book, int index, qint64 seconds, int chapterCount = 4)
{
    syncWait(rig.service->loadBook(someBook(book), timedChapters(chapterCount, 100), index));
    syncWait(rig.service->play());
    rig.engine->setPosition(std::chrono::seconds(seconds));
    rig.service->pause();
    rig.clock.advance(1s);
}

} // namespace

class ListeningTest : public QObject {
    Q_OBJECT

private slots:
    void speedsAreKeptOnTheirSteps_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("kept");
        QTest::addColumn<QString>("label");
        QTest::newRow("quick cycle") << 1.25 << 1.25 << "1,25×";
        QTest::newRow("whole") << 1.0 << 1.0 << "1×";
        QTest::newRow("fine step") << 1.35 << 1.35 << "1,35×";
        QTest::newRow("between steps") << 1.274 << 1.25 << "1,25×";
        QTest::newRow("too fast") << 3.7 << 3.0 << "3×";
        QTest::newRow("too slow") << 0.1 << 0.5 << "0,5×";
        QTest::newRow("not a number") << std::nan("") << 1.0 << "1×";
    }
    void speedsAreKeptOnTheirSteps()
    {
        QFETCH(double, asked);
        QFETCH(double, kept);
        QFETCH(QString, label);
        QCOMPARE(playback::validSpeed(asked), kept);
        QCOMPARE(formatSpeed(kept), label);
    }

    void timeLeftTexts_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("hours and minutes") << qint64((3 * 60 + 12) * 60'000) << "Quedan 3 h 12 min";
        QTest::newRow("a part of a minute counts") << qint64(44 * 60'000 + 1) << "Quedan 45 min";
        QTest::newRow("whole hours") << qint64(2 * 3'600'000) << "Quedan 2 h";
        QTest::newRow("nothing left") << qint64(0) << "Queda menos de 1 min";
    }
    void timeLeftTexts()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(formatTimeLeft(milliseconds), text);
    }

    // The sleep timer's countdown: minutes are not wrapped at 60.
    void countdownTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("fresh 60 min timer") << 3600 << "60:00";
        QTest::newRow("last second") << 1 << "00:01";
        QTest::newRow("longer than 99 min") << 6000 << "100:00";
    }
    void countdownTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatCountdown(seconds), text);
    }

    // The screens hear of the position as often as it changes what they show: the texts once a second
    // of position, the seek bar once a pixel, a jump at once, nothing while the window is hidden.
    void positionReachesTheScreenOnlyWhenWhatShowsChanges()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        syncWait(rig.service->loadBook(someBook("1"), timedChapters(2, 100), 0));
        syncWait(rig.service->play());
        QSignalSpy texts(&player, &Player::positionChanged);
        QSignalSpy bar(&player, &Player::seekBarPositionChanged);
        // Two seconds of updates every 50 ms, as libmpv gives them.
        auto playFrom = [&](std::chrono::milliseconds from) {
            texts.clear();
            bar.clear();
            for (int step = 1; step <= 40; ++step)
                rig.engine->setPosition(from + step * 50ms);
        };

        playFrom(0ms);
        QCOMPARE(texts.count(), 2);
        QCOMPARE(bar.count(), 2); // no seek bar shown: it moves with the texts only
        QCOMPARE(player.position(), 2000);

        player.setSeekBarWidth(1000); // 100 ms of the 100 s chapter a pixel
        playFrom(2000ms);
        QCOMPARE(texts.count(), 2);
        QCOMPARE(bar.count(), 20);

        // At double speed a second of position passes in half the time: still one text a second of it.
        player.setSpeed(2.0);
        texts.clear();
        for (int step = 1; step <= 40; ++step)
            rig.engine->setPosition(4000ms + step * 100ms);
        QCOMPARE(texts.count(), 4);

        // A jump, forward or back, shows at once; so does a seek while paused.
        texts.clear();
        rig.engine->setPosition(30'020ms);
        rig.engine->setPosition(29'500ms);
        QCOMPARE(texts.count(), 2);
        syncWait(rig.service->togglePlayPause());
        QVERIFY(!player.playing());
        texts.clear();
        rig.engine->setPosition(29'600ms);
        QCOMPARE(texts.count(), 1);
        syncWait(rig.service->play());

        QWindow window;
        player.followWindow(&window); // not shown yet
        playFrom(30s);
        QCOMPARE(texts.count(), 0);
        QCOMPARE(bar.count(), 0);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, 30000);
        QCOMPARE(player.position(), 32'000);
        playFrom(32s);
        QCOMPARE(texts.count(), 2);
        window.showMinimized();
        QTRY_COMPARE_WITH_TIMEOUT(window.visibility(), QWindow::Minimized, 30000);
        playFrom(34s);
        QCOMPARE(texts.count(), 0);
        QCOMPARE(bar.count(), 0);
    }

    void timeLeftFollowsTheSpeed()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        ChapterList chapters = timedChapters(3, 1800);
        syncWait(rig.service->loadBook(someBook("1"), chapters, 1));
        rig.engine->setPosition(10min);
        QCOMPARE(player.bookPosition(), (30 + 10) * 60'000);
        QCOMPARE(player.bookDuration(), 90 * 60'000);
        QCOMPARE(player.timeLeftText(), QStringLiteral("Quedan 50 min"));
        QCOMPARE(player.bookPositionText(), QStringLiteral("0:40:00 de 1:30:00"));
        QSignalSpy changes(&player, &Player::positionChanged); // the signal the time left notifies by
        player.setSpeed(2.0);
        QVERIFY(changes.count() > 0);
        QCOMPARE(player.timeLeftText(), QStringLiteral("Quedan 25 min"));

        // One chapter's length unknown: no time left until the engine tells it.
        chapters[2].durationSecs.reset();
        syncWait(rig.service->loadBook(someBook("2"), chapters, 0));
        QCOMPARE(player.bookDuration(), -1);
        QCOMPARE(player.timeLeftText(), QString());
        QCOMPARE(player.bookPositionText(), QString());
    }

    void bookFractions_data()
    {
        QTest::addColumn<ChapterList>("chapters");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<double>("fraction");
        QTest::newRow("by time") << timedChapters(4, 100) << qint64(2) << qint64(50'000) << 0.625;
        QTest::newRow("by chapters while a length is unknown")
            << someChapters(4) << qint64(1) << qint64(50'000) << 0.25;
        QTest::newRow("past the end stays whole")
            << timedChapters(2, 10) << qint64(1) << qint64(60'000) << 1.0;
        QTest::newRow("no chapters") << ChapterList() << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("an index past the last chapter")
            << timedChapters(2, 10) << qint64(5) << qint64(0) << 1.0;
    }
    void bookFractions()
    {
        QFETCH(ChapterList, chapters);
        QFETCH(qint64, index);
        QFETCH(qint64, positionMs);
        QFETCH(double, fraction);
        const BookPosition walked = BookPosition::of(chapters, index, positionMs);
        QCOMPARE(walked.fraction(chapters, index), fraction);
        // The player's sums made once give the same place.
        const BookPosition summed = BookLengths(chapters).at(index, positionMs);
        QCOMPARE(summed.elapsedMs, walked.elapsedMs);
        QCOMPARE(summed.totalMs, walked.totalMs);
    }

    // Skipping silence, mono and levelling, once stored, are on from the start.
    void audioFiltersAreAppliedAtStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("call");
        QTest::newRow("skip silence")
            << QString::fromLatin1(playback::skipSilenceKey) << QStringLiteral("skip silence");
        QTest::newRow("mono") << QString::fromLatin1(playback::monoKey) << QStringLiteral("mono");
        QTest::newRow("level volume")
            << QString::fromLatin1(playback::levelVolumeKey) << QStringLiteral("level volume");
    }
    void audioFiltersAreAppliedAtStart()
    {
        QFETCH(QString, key);
        QFETCH(QString, call);
        Rig rig;
        QVERIFY(rig.engine->calls.filter(call).isEmpty());
        rig.preferences.setBool(key, true);
        rig.restart();
        QCOMPARE(rig.engine->calls.filter(call), QStringList({call + " 1"}));
    }

    // The player's "Nivelar volumen" is kept for the book it plays, across restarts; a book without a
    // choice of its own follows the settings' default, also when it changes while the book plays.
    void levellingIsKeptPerBookOrFollowsTheDefault()
    {
        Rig rig;
        const auto setDefault = [&](bool level) { // as the settings switch does
            rig.preferences.setBool(playback::levelVolumeKey, level);
            rig.service->setDefaultLevelVolume(level);
        };
        Player& player = rig.makePlayer();
        QSignalSpy changes(&player, &Player::levelVolumeChanged);
        syncWait(rig.service->loadBook(someBook("a"), someChapters(2), 0));
        QVERIFY(!player.levelVolume());
        setDefault(true);
        QVERIFY(player.levelVolume());
        QCOMPARE(changes.count(), 1);
        player.setLevelVolume(false);
        setDefault(true);
        QVERIFY(!player.levelVolume());
        syncWait(rig.service->loadBook(someBook("b"), someChapters(2), 0));
        QVERIFY(player.levelVolume());
        QCOMPARE(rig.engine->calls.filter("level"),
                 QStringList({"level volume 1", "level volume 0", "level volume 1"}));

        rig.restart();
        syncWait(rig.service->loadBook(someBook("a"), someChapters(2), 0));
        QVERIFY(!rig.service->levelVolume());
        QCOMPARE(rig.engine->calls.filter("level"), QStringList({"level volume 1", "level volume 0"}));
        syncWait(rig.service->loadBook(someBook("b"), someChapters(2), 0));
        QVERIFY(rig.service->levelVolume());
    }

    // Each book keeps the speed chosen for it; a book without one starts at the default speed.
    void speedIsKeptPerBookAcrossRestarts()
    {
        Rig rig;
        rig.preferences.setDouble(playback::defaultSpeedKey, 1.25);
        syncWait(rig.service->loadBook(someBook("a"), someChapters(2), 0));
        QCOMPARE(rig.engine->calls.filter("speed"), QStringList({"speed 1.25"}));
        rig.service->setSpeed(1.55);
        syncWait(rig.service->loadBook(someBook("b"), someChapters(2), 0));
        QCOMPARE(rig.service->speed(), 1.25);

        rig.restart();
        rig.engine->calls.clear();
        syncWait(rig.service->loadBook(someBook("a"), someChapters(2), 0));
        QCOMPARE(rig.engine->calls.filter("speed"), QStringList({"speed 1.55"}));
        QCOMPARE(rig.makePlayer().speedText(), QStringLiteral("1,55×"));
        syncWait(rig.service->loadBook(someBook("b"), someChapters(2), 0));
        QCOMPARE(rig.service->speed(), 1.25);
    }

    void quickSpeedCycle()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        QList<double> seen;
        for (int press = 0; press < 6; ++press) {
            player.cycleSpeed();
            seen << player.speed();
        }
        QCOMPARE(seen, QList<double>({1.25, 1.5, 1.75, 2.0, 0.75, 1.0}));
        player.setSpeed(2.45); // off the cycle, past its end
        player.cycleSpeed();
        QCOMPARE(player.speed(), 0.75);
        player.setSpeed(1.1);
        player.cycleSpeed();
        QCOMPARE(player.speed(), 1.25);
    }

    void rewindOnResume_data()
    {
        QTest::addColumn<qint64>("positionSecs");
        QTest::addColumn<int>("pauseSecs");
        QTest::addColumn<QString>("seek"); // none when empty
        QTest::newRow("a moment") << qint64(100) << 2 << "";
        QTest::newRow("some seconds") << qint64(100) << 20 << "seek 98000ms";
        QTest::newRow("some minutes") << qint64(100) << 5 * 60 << "seek 90000ms";
        QTest::newRow("an hour or more") << qint64(100) << 7200 << "seek 70000ms";
        QTest::newRow("never before the chapter's start") << qint64(5) << 7200 << "seek 0ms";
    }
    void rewindOnResume()
    {
        QFETCH(qint64, positionSecs);
        QFETCH(int, pauseSecs);
        QFETCH(QString, seek);
        Rig rig;
        syncWait(rig.service->loadBook(someBook("1"), someChapters(2), 1));
        syncWait(rig.service->play());
        rig.engine->setPosition(std::chrono::seconds(positionSecs));
        rig.service->pause();
        rig.clock.advance(std::chrono::seconds(pauseSecs));
        rig.engine->calls.clear();
        syncWait(rig.service->play());
        const QStringList expected = seek.isEmpty() ? QStringList{"play"} : QStringList{seek, "play"};
        QCOMPARE(rig.engine->calls, expected);

        // Playing on without a pause, or with the switch off, goes back nowhere.
        rig.engine->calls.clear();
        syncWait(rig.service->play());
        rig.preferences.setBool(playback::rewindOnResumeKey, false);
        rig.service->pause();
        rig.clock.advance(std::chrono::seconds(pauseSecs));
        syncWait(rig.service->play());
        QCOMPARE(rig.engine->calls, QStringList({"play", "pause", "play"}));
    }

    void skipAmountsComeFromTheSettings_data()
    {
        QTest::addColumn<double>("back");
        QTest::addColumn<double>("forward");
        QTest::addColumn<QStringList>("seeks");
        QTest::newRow("chosen") << 30.0 << 60.0 << QStringList{"seek 70000ms", "seek 130000ms"};
        QTest::newRow("not a choice gives the default")
            << 7.0 << 0.0 << QStringList{"seek 85000ms", "seek 100000ms"};
    }
    void skipAmountsComeFromTheSettings()
    {
        QFETCH(double, back);
        QFETCH(double, forward);
        QFETCH(QStringList, seeks);
        Rig rig;
        rig.preferences.setDouble(playback::skipBackKey, back);
        rig.preferences.setDouble(playback::skipForwardKey, forward);
        Player& player = rig.makePlayer();
        syncWait(rig.service->loadBook(someBook("1"), someChapters(1), 0));
        rig.engine->setPosition(100s);
        rig.engine->calls.clear();
        player.skipBack();
        player.skipForward();
        QCOMPARE(rig.engine->calls, seeks);
    }

    // The last book comes back at start, paused where it was, without loading the engine; played,
    // it loads the chapter there and goes back for the time it was left.
    void lastBookIsPutBackPausedAtStart()
    {
        Rig rig;
        listenTo(rig, "viejo", 0, 10);
        listenTo(rig, "último", 2, 125);
        rig.service->setSpeed(1.5);

        rig.restart();
        rig.engine->calls.clear();
        QSignalSpy books(rig.service.get(), &AudioPlayerService::currentBookChanged);
        syncWait(rig.listening->load());
        QCOMPARE(books.count(), 1);
        QCOMPARE(rig.service->currentBook()->id, QStringLiteral("último"));
        QCOMPARE(rig.service->currentIndex(), 2);
        QCOMPARE(rig.service->positionMs(), 125'000);
        QCOMPARE(rig.service->durationMs(), 100'000); // the chapter's own length until loaded
        QVERIFY(!rig.service->playing());
        QTRY_COMPARE_WITH_TIMEOUT(rig.engine->calls, QStringList({"speed 1.5"}), 30000); // nothing loaded

        rig.clock.advance(10min);
        syncWait(rig.service->play());
        QCOMPARE(rig.engine->calls.mid(1), QStringList({"source " + audioUrl(2), "volume 1", "seek 125000ms",
                                                        "seek 115000ms", "play"}));

        // A book loaded before the stored ones are read is not replaced.
        rig.restart();
        syncWait(rig.service->loadBook(someBook("nuevo"), someChapters(1), 0));
        syncWait(rig.listening->load());
        QCOMPARE(rig.service->currentBook()->id, QStringLiteral("nuevo"));
    }

    // A seek before the put-back chapter is loaded moves where it will load.
    void seekBeforeTheFirstPlayMovesTheStart()
    {
        Rig rig;
        listenTo(rig, "1", 1, 50);
        rig.restart();
        syncWait(rig.listening->load());
        rig.service->seekRelative(-15);
        QCOMPARE(rig.service->positionMs(), 35'000);
        rig.service->seek(Position(0));
        syncWait(rig.service->play());
        QVERIFY(rig.engine->calls.contains("seek 0ms"));
    }

    // Started books not finished, the most recently played first; finished books leave the list, by
    // their last chapter's end or by hand, and "not started" clears a book's position.
    void booksInProgressAndFinishedMarks()
    {
        Rig rig;
        listenTo(rig, "a", 1, 30);
        listenTo(rig, "b", 2, 50);
        listenTo(rig, "nada", 0, 0); // loaded, never past its start
        BookListModel& inProgress = *rig.listening->inProgress();
        QCOMPARE(idsOf(inProgress), QStringList({"b", "a"}));
        QVERIFY(!rig.listening->started("nada"));
        QCOMPARE(rig.listening->fraction("b"), 0.625);
        QCOMPARE(rig.listening->listenedChapters("b"), 2);

        // The end of the last chapter finishes a book.
        listenTo(rig, "a", 3, 99);
        syncWait(rig.service->play());
        rig.engine->finishSource();
        QTRY_VERIFY_WITH_TIMEOUT(rig.listening->finished("a"), 30000);
        QCOMPARE(idsOf(inProgress), QStringList({"b"}));
        QCOMPARE(rig.listening->fraction("a"), 1.0);

        rig.listening->markFinished(Book(someBook("lejano"))); // never played
        rig.listening->markNotStarted(Book(someBook("b")));
        QCOMPARE(idsOf(inProgress), QStringList());
        QVERIFY(!rig.listening->started("b"));

        rig.restart();
        syncWait(rig.listening->load());
        QVERIFY(rig.listening->finished("a"));
        QVERIFY(rig.listening->finished("lejano"));
        QVERIFY(!rig.listening->started("b"));
        QVERIFY(!rig.saved("b"));
        QCOMPARE(idsOf(*rig.listening->inProgress()), QStringList());

        // The play action of a finished book starts it again from the beginning, unfinished.
        rig.engine->calls.clear();
        Player& player = rig.makePlayer();
        syncWait(player.playBook(someBook("a"), timedChapters(4, 100)));
        QCOMPARE(rig.service->currentIndex(), 0);
        QVERIFY(!rig.engine->calls.filter("seek").size());
        QVERIFY(!rig.listening->finished("a"));
    }

    // A position the database refuses to write (a read-only file stands in for a full disk) is said
    // once a run, and written at the next save once the database takes writes again.
    void failedSaveIsToldOnceAndRetried()
    {
        Rig rig(20ms);
        syncWait(rig.service->loadBook(someBook("7"), someChapters(2), 0));
        auto writable = [&](bool on) {
            syncWait(rig.database.finished(rig.database.execute([on](QSqlDatabase& db) {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = %1").arg(on ? 0 : 1));
            })));
        };
        writable(false);
        QSignalSpy failures(rig.service.get(), &AudioPlayerService::progressSaveFailed);
        rig.engine->setPosition(Position(5'000'000));
        // The saver keeps trying at the same place; the user is told once.
        QTRY_VERIFY_WITH_TIMEOUT(failures.size() >= 3, 30000);
        QCOMPARE(rig.notices.count(), 1);
        QCOMPARE(rig.notices.latestMessage(),
                 QStringLiteral("No se pudo guardar dónde te quedaste: no se puede "
                                "escribir en los datos de la biblioteca."));
        QVERIFY(!rig.saved("7") || rig.saved("7")->positionMs != 5'000);

        writable(true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.saved("7") && rig.saved("7")->positionMs == 5'000, 30000);
        QCOMPARE(rig.notices.count(), 1);
    }

    // "Not started" on the book in the player takes the player back to the book's start.
    void notStartedTakesThePlayerBack()
    {
        Rig rig;
        listenTo(rig, "a", 2, 30);
        syncWait(rig.service->play());
        rig.listening->markNotStarted(Book(rig.service->currentBook()));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->currentIndex(), 0, 30000);
        QVERIFY(!rig.service->playing());
        QVERIFY(!rig.listening->started("a"));
        // Either no position at all or the very start, depending on which write lands last.
        const std::optional<PlaybackProgress> saved = rig.saved("a");
        QVERIFY(!saved || (saved->chapterIndex == 0 && saved->positionMs == 0));
    }

    // A chapter's length the catalogue did not give is taken from the engine and kept with the book.
    void unknownDurationsAreFilledFromTheEngine()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        syncWait(rig.service->loadBook(someBook("1"), someChapters(2), 0));
        QSignalSpy rows(player.chapters(), &QAbstractItemModel::modelReset);
        rig.engine->setDuration(Position(61'600'000));
        QCOMPARE(rig.service->chapters().at(0).durationSecs, 62);
        QCOMPARE(rows.count(), 1);
        rig.engine->setDuration(Position(70'000'000)); // known now: kept
        QCOMPARE(rig.service->chapters().at(0).durationSecs, 62);

        rig.restart();
        syncWait(rig.listening->load());
        QCOMPARE(rig.service->chapters().at(0).durationSecs, 62);
    }

    // With real libmpv: the last book comes back paused at its saved position and speed, and plays
    // on from there.
    void realEngineResumesAtStart()
    {
        QTemporaryDir dir;
        ChapterList chapters = someChapters(2);
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.wav").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(wavTone(20));
            chapters[i].localPath = path;
        }
        Config config = Config::underRoot(dir.filePath("datos"), {}, {});
        config.audioOutput = QStringLiteral("null");
        qint64 saved = 0;
        {
            AppRoot root(config);
            syncWait(root.player().playBook(someBook("real"), chapters, 1));
            root.player().setSpeed(1.5);
            root.player().seek(8000);
            QTRY_VERIFY_WITH_TIMEOUT(root.player().position() >= 8200, slow);
            root.player().pause();
            QTRY_VERIFY_WITH_TIMEOUT(!root.player().playing(), 30000);
            saved = root.player().position();
        }
        AppRoot root(config);
        Player& player = root.player();
        QTRY_VERIFY_WITH_TIMEOUT(player.hasBook(), slow);
        QCOMPARE(player.currentBook().id(), QStringLiteral("real"));
        QCOMPARE(player.currentIndex(), 1);
        // The last save, at shutdown, may be a little after the position read at the pause.
        QVERIFY(std::abs(player.position() - saved) < 500);
        saved = player.position();
        QVERIFY(!player.playing());
        QTRY_COMPARE_WITH_TIMEOUT(player.speed(), 1.5, 30000);

        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), slow);
        // Back at most the few seconds a short pause gives, never to the chapter's start.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > saved - 2000 && player.position() < saved + 5000, slow);
        QCOMPARE(player.currentIndex(), 1);
    }

    // With real libmpv, with and without the audio filters: the sleep timer's fade lowers the
    // engine's volume (which comes after the leveller, so it does not undo the fade), ends in a
    // pause, and the volume comes back for the next play.
    void realEngineFadesThenPauses_data()
    {
        QTest::addColumn<bool>("filters"); // levelling, mono and skipping silence
        QTest::newRow("plain") << false;
        QTest::newRow("levelled, mono, skipping silence") << true;
    }
    void realEngineFadesThenPauses()
    {
        QFETCH(bool, filters);
        QTemporaryDir dir;
        Chapter chapter = someChapters(1).first();
        chapter.localPath = dir.filePath("tono.wav");
        QFile file(*chapter.localPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wavTone(60));
        file.close();
        TestClock clock;
        Preferences preferences(dir.filePath("preferences.ini"));
        for (const char* key : {playback::levelVolumeKey, playback::monoKey, playback::skipSilenceKey})
            preferences.setBool(QString::fromLatin1(key), filters);
        DatabaseService database(dir.filePath("databases"));
        RecordStore records(database);
        auto mpv = std::make_unique<MpvAudioEngine>(QStringLiteral("null"));
        MpvAudioEngine& engine = *mpv;
        AudioPlayerService service(std::move(mpv), preferences, records, 1h, clock.clock());
        Notices notices(nullptr);
        Listening listening(records, service, notices);
        Player player(service, preferences, notices, listening, clock.clock(), 5ms);
        syncWait(player.playBook(someBook("1"), {chapter}, 0));
        QVERIFY(player.playing());
        QCOMPARE(service.levelVolume(), filters);

        player.setSleepTimer(5);
        clock.advance(5min - 15s);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(engine.volume() - 0.5) < 1e-3, 30000);
        QVERIFY(player.playing());
        clock.advance(15s);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), slow);
        QVERIFY(std::abs(engine.volume() - 1.0) < 1e-3);
        QVERIFY(!player.sleepTimerActive());
        service.dispose();
    }
};

QTEST_MAIN(ListeningTest)
#include "test_listening.moc"
