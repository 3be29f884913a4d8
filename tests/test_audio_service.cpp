// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The playback service and the player against a scripted engine, where positions and
// load outcomes are exact; the real engine is exercised in test_mpv_engine.
#include "app/chapter_list_model.h"
#include "playback_rig.h"
#include "records/failure.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using Position = AudioEngine::Position;

class AudioServiceTest : public QObject {
    Q_OBJECT

private slots:
    void sourceAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        // The address is compared in its encoded form: "í" is two bytes in UTF-8 and becomes
        // %C3%AD, and the space becomes %20.
        QTest::newRow("absolute path") << "/home/ana/Libros/capítulo 1.mp3"
                                       << "file:///home/ana/Libros/cap%C3%ADtulo%201.mp3";
        QTest::newRow("file URI unchanged") << "file:///C:/Libros/uno%20dos.mp3"
                                            << "file:///C:/Libros/uno%20dos.mp3";
        QTest::newRow("network address") << "https://archive.org/download/x/uno_64kb.mp3?a=1"
                                         << "https://archive.org/download/x/uno_64kb.mp3?a=1";
        // With neither a scheme nor a leading slash there is nothing to resolve against, so the
        // text comes back as a relative reference.
        QTest::newRow("relative path stays a reference") << "audio/uno.mp3"
                                                         << "audio/uno.mp3";
    }
    void sourceAddresses()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        // FullyEncoded matters here: the default form of toString() decodes some escapes, so it
        // could not show whether the path was escaped correctly.
        QCOMPARE(playback::sourceAddress(path).toString(QUrl::FullyEncoded), address);
    }

    // To a URL parser "C:" looks like a scheme, so a drive path has to be recognised before the
    // text is parsed as an address.
    void drivePathIsAFile()
    {
        const QUrl address = playback::sourceAddress(QStringLiteral("C:\\Users\\ana\\Documents\\uno.mp3"));
        QVERIFY(address.isLocalFile());
        // The expected value goes through fromLocalFile as well, so the check holds however the
        // platform treats backslashes.
        QCOMPARE(address.toLocalFile(),
                 QUrl::fromLocalFile(QStringLiteral("C:\\Users\\ana\\Documents\\uno.mp3")).toLocalFile());
        // Without a separator after the colon this is not an absolute drive path, and it must not
        // be taken for a local file.
        QVERIFY(!playback::sourceAddress(QStringLiteral("C:uno.mp3")).isLocalFile());
    }

    void loadBookClampsTheStartAndPrefersLocalFiles_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("loaded");
        // Five chapters are loaded, so 7 is brought down to the last index, 4. That chapter is
        // also the one given a local path, so this row covers the preference for local files too.
        QTest::newRow("past the end") << qint64(7) << 4;
        QTest::newRow("negative") << qint64(-2) << 0;
        QTest::newRow("inside") << qint64(2) << 2;
    }
    void loadBookClampsTheStartAndPrefersLocalFiles()
    {
        QFETCH(qint64, start);
        QFETCH(int, loaded);
        Rig rig;
        ChapterList chapters = someChapters(5);
        // The chapter is given a local path in addition to what someChapters sets, and the
        // expected source below is the local one.
        chapters[4].localPath = QStringLiteral("/descargas/1234/4.mp3");
        QSignalSpy bookChanges(rig.service.get(), &AudioPlayerService::currentBookChanged);
        QSignalSpy indexChanges(rig.service.get(), &AudioPlayerService::currentIndexChanged);
        rig.engine->calls.clear();

        // The start is passed unclamped; bringing it into 0 to 4 is the service's work.
        syncWait(rig.service->loadBook(someBook("1234"), chapters, start));

        QCOMPARE(rig.service->currentIndex(), loaded);
        // Titles count from one, so index 4 must show "Capítulo 5".
        QCOMPARE(rig.service->currentChapterTitle(), QStringLiteral("Capítulo %1").arg(loaded + 1));
        const QString source =
            loaded == 4 ? QStringLiteral("file:///descargas/1234/4.mp3") : audioUrl(loaded);
        // Loading does not play; the volume follows every load.
        QCOMPARE(rig.engine->calls, QStringList({"source " + source, "volume 1"}));
        QCOMPARE(bookChanges.count(), 1);
        // Only a lower bound, so a load may announce the index more than once. The row that ends
        // at index 0 needs an announcement too.
        QVERIFY(indexChanges.count() >= 1);
        QCOMPARE(rig.service->chapters().size(), 5);
        QVERIFY(rig.service->isSaving());
    }

    // Local files come only from the paths the app records itself: a stored chapter whose address
    // names a local file, or anything else that is no web address, is never handed to the engine,
    // neither loaded nor prepared as the next one. It fails with a notice and the book plays on.
    void chapterWithoutAWebAddressNeverReachesTheEngine_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("absolute path") << "/etc/passwd";
        QTest::newRow("file URI") << "file:///etc/passwd";
        QTest::newRow("drive path") << "C:\\Windows\\win.ini";
        QTest::newRow("relative path") << "audio/uno.mp3";
        QTest::newRow("inline data") << "data:audio/mpeg;base64,AAAA";
        QTest::newRow("empty") << "";
    }
    void chapterWithoutAWebAddressNeverReachesTheEngine()
    {
        QFETCH(QString, address);
        Rig rig;
        ChapterList chapters = someChapters(3);
        chapters[1].audioUrl = address;
        syncWait(rig.service->loadBook(someBook("1"), chapters, 0));
        syncWait(rig.service->play());
        QVERIFY(rig.engine->nextSource.isEmpty());
        try {
            syncWait(rig.service->playChapter(1));
            QFAIL("the chapter should not have loaded");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::Playback);
            QCOMPARE(failure.message(),
                     QStringLiteral("Este capítulo no tiene una dirección de audio válida."));
        }
        syncWait(rig.service->playChapter(2));
        QCOMPARE(rig.service->currentIndex(), 2);
        QVERIFY(rig.service->playing());
        QCOMPARE(rig.engine->calls.filter("source"),
                 QStringList({"source " + audioUrl(0), "source " + audioUrl(2)}));
    }

    // A book without chapters is still accepted as the current book. The requested start of 3
    // falls back to index 0, currentChapter() is empty, and neither the engine nor the saver is
    // started.
    void emptyChapterListLoadsNothing()
    {
        Rig rig;
        syncWait(rig.service->loadBook(someBook("1"), {}, 3));
        QVERIFY(rig.service->hasBook());
        QCOMPARE(rig.service->currentIndex(), 0);
        QVERIFY(!rig.service->currentChapter());
        QVERIFY(rig.engine->calls.isEmpty());
        QVERIFY(!rig.service->isSaving());
    }

    void previousAndRelativeSeek_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("indexAfter");
        // Exactly 3 seconds still counts as the beginning of the chapter, so "previous" changes
        // chapter; the next row, one millisecond later, restarts it instead. The limit itself
        // belongs to the going-back side.
        QTest::newRow("previous at 3.000 s goes back")
            << 1 << qint64(3'000'000) << "previous"
            << QStringList{"source " + audioUrl(0), "volume 1", "play"} << 0;
        QTest::newRow("previous at 3.001 s restarts")
            << 1 << qint64(3'001'000) << "previous" << QStringList{"seek 0ms"} << 1;
        // There is no chapter before index 0, and 2 seconds is too early for a restart, so the
        // engine gets no call at all.
        QTest::newRow("previous in the first chapter at 2 s does nothing")
            << 0 << qint64(2'000'000) << "previous" << QStringList{} << 0;
        QTest::newRow("previous in the first chapter at 4 s restarts")
            << 0 << qint64(4'000'000) << "previous" << QStringList{"seek 0ms"} << 0;
        // 10 − 15 gives −5 seconds, which is raised to 0 before it reaches the engine.
        QTest::newRow("back 15 s from 10 s lands on zero")
            << 2 << qint64(10'000'000) << "-15" << QStringList{"seek 0ms"} << 2;
        // 3590 + 15 gives 3605 seconds, passed on as it is: only the lower end is limited by the
        // service.
        QTest::newRow("ahead 15 s has no upper bound")
            << 2 << qint64(3'590'000'000) << "15" << QStringList{"seek 3605000ms"} << 2;
        QTest::newRow("next at the last chapter does nothing")
            << 2 << qint64(5'000'000) << "next" << QStringList{} << 2;
        QTest::newRow("next") << 1 << qint64(5'000'000) << "next"
                              << QStringList{"source " + audioUrl(2), "volume 1", "play"} << 2;
    }
    void previousAndRelativeSeek()
    {
        QFETCH(int, index);
        QFETCH(qint64, positionUs);
        QFETCH(QString, operation);
        QFETCH(QStringList, calls);
        QFETCH(int, indexAfter);
        Rig rig;
        syncWait(rig.service->loadBook(someBook("1"), someChapters(3), index));
        // The position is set after the load, because it has to belong to the chapter that is now
        // loaded. Clearing the log next leaves only the calls of the operation under test.
        rig.engine->setPosition(Position(positionUs));
        rig.engine->calls.clear();

        // Any operation other than the two names is read as a signed number of seconds, such as
        // "-15".
        if (operation == "previous")
            syncWait(rig.service->playPrevious());
        else if (operation == "next")
            syncWait(rig.service->playNext());
        else
            rig.service->seekRelative(operation.toInt());

        QCOMPARE(rig.engine->calls, calls);
        QCOMPARE(rig.service->currentIndex(), indexAfter);
    }

    // Volumes are held between 0 and 1.5: 1.7 becomes 1.5 and −0.2 becomes 0. The last value set,
    // 0.4, is then sent again after each new source.
    void volumeIsClampedAndKeptForLaterChapters()
    {
        Rig rig;
        rig.service->setVolume(1.7);
        rig.service->setVolume(1.2);
        rig.service->setVolume(-0.2);
        rig.service->setVolume(0.4);
        syncWait(rig.service->loadBook(someBook("1"), someChapters(2), 0));
        rig.service->setSpeed(2.0);
        syncWait(rig.service->playChapter(1));
        // The whole log is compared, so order counts. The volume follows each source, while the
        // speed is sent once, when it is set, and is not repeated for chapter 1. Only playChapter
        // ends with "play"; loadBook does not.
        QCOMPARE(rig.engine->calls,
                 QStringList({"volume 1.5", "volume 1.2", "volume 0", "volume 0.4", "source " + audioUrl(0),
                              "volume 0.4", "speed 2", "source " + audioUrl(1), "volume 0.4", "play"}));
        QCOMPARE(rig.service->speed(), 2.0);
    }

    // A stored boost multiplies the stored volume by 1.5 and the result stops at 1.5: 0.8 gives
    // 1.2, 0.5 gives 0.75, and 1.3 would give 1.95 but is held at 1.5. Without a stored boost the
    // volume is used as it is, and without a stored volume it is 1.
    void startAppliesTheStoredVolume_data()
    {
        // An invalid QVariant means the preference is not written at all, which is a different
        // case from storing false or zero.
        QTest::addColumn<QVariant>("volume");
        QTest::addColumn<QVariant>("boost");
        QTest::addColumn<double>("applied");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << 1.0;
        QTest::newRow("0.8 boosted") << QVariant(0.8) << QVariant(true) << 1.2;
        QTest::newRow("1.0 boosted, above the source's level") << QVariant(1.0) << QVariant(true) << 1.5;
        QTest::newRow("1.3 stored by hand, boosted: at the ceiling")
            << QVariant(1.3) << QVariant(true) << 1.5;
        QTest::newRow("0.5 boosted") << QVariant(0.5) << QVariant(true) << 0.75;
        QTest::newRow("0.5, boost off") << QVariant(0.5) << QVariant(false) << 0.5;
        QTest::newRow("0.5, no boost stored") << QVariant(0.5) << QVariant() << 0.5;
    }
    void startAppliesTheStoredVolume()
    {
        QFETCH(QVariant, volume);
        QFETCH(QVariant, boost);
        QFETCH(double, applied);
        Rig rig;
        if (volume.isValid())
            rig.preferences.setDouble("playback_volume", volume.toDouble());
        if (boost.isValid())
            rig.preferences.setBool("volume_boost", boost.toBool());
        // The preferences are written first and the restart comes after, because the stored volume
        // is applied at start.
        rig.restart();
        QCOMPARE(rig.engine->calls, QStringList({"volume " + QString::number(applied)}));
        // QCOMPARE on doubles allows for rounding, so a product such as 0.8 × 1.5 need not be
        // exactly 1.2.
        QCOMPARE(rig.service->currentVolume(), applied);
    }

    // The next file is prepared while one plays, and the engine moving on to it is a chapter change;
    // a file not prepared in time is loaded at the end; the end of the last file ends the book.
    void endOfChapterAdvancesUntilTheLast()
    {
        Rig rig;
        QSignalSpy finished(rig.service.get(), &AudioPlayerService::bookFinished);
        syncWait(rig.service->loadBook(someBook("1"), someChapters(3), 0));
        syncWait(rig.service->play());
        QCOMPARE(rig.engine->nextSource, QUrl(audioUrl(1)));
        rig.engine->setPosition(Position(42'000'000));
        rig.engine->calls.clear();
        rig.engine->finishSource();
        QCOMPARE(rig.service->currentIndex(), 1);
        QCOMPARE(rig.engine->calls, QStringList{"advanced to " + audioUrl(1)});
        QVERIFY(rig.service->playing());
        QCOMPARE(rig.saved("1")->chapterIndex, 1);
        QCOMPARE(rig.saved("1")->positionMs, 0);
        QCOMPARE(rig.engine->nextSource, QUrl(audioUrl(2)));

        rig.engine->nextSource.clear(); // not ready in time
        rig.engine->finishSource();
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->currentIndex(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.engine->calls.last(), QStringLiteral("play"), 30000);
        QVERIFY(rig.engine->calls.contains("source " + audioUrl(2)));
        QVERIFY(rig.engine->nextSource.isEmpty()); // nothing after the last
        QCOMPARE(finished.count(), 0);

        rig.engine->calls.clear();
        rig.engine->finishSource();
        QCoreApplication::sendPostedEvents(); // the advance is queued: let it run
        // The end of the book stops playback there.
        QCOMPARE(rig.engine->calls, QStringList{"pause"});
        QCOMPARE(rig.service->currentIndex(), 2);
        QCOMPARE(finished.count(), 1);
    }

    void failedAdvanceLeavesTheServiceUsable()
    {
        Rig rig;
        rig.engine->failingSources << audioUrl(1);
        syncWait(rig.service->loadBook(someBook("1"), someChapters(3), 0));
        QSignalSpy failures(rig.service.get(), &AudioPlayerService::playbackFailed);
        rig.engine->nextSource.clear(); // loaded at the end
        rig.engine->finishSource();
        QVERIFY(failures.wait(30000));
        QCOMPARE(rig.service->currentIndex(), 1);
        QVERIFY(!rig.engine->calls.contains("play"));

        syncWait(rig.service->playChapter(2));
        QCOMPARE(rig.service->currentIndex(), 2);
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("play"));

        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(rig.service->playChapter(1)));
        QVERIFY(rig.service->playing());
    }

    void togglePlayPause()
    {
        Rig rig;
        syncWait(rig.service->loadBook(someBook("1"), someChapters(1), 0));
        rig.engine->calls.clear();
        syncWait(rig.service->togglePlayPause());
        syncWait(rig.service->togglePlayPause());
        QCOMPARE(rig.engine->calls, QStringList({"play", "pause"}));
        // A chapter index outside the list loads nothing and resumes what is loaded.
        syncWait(rig.service->playChapter(5));
        // Index 5 in a list of one chapter adds just a "play": no source is sent, and no exception
        // is thrown.
        QCOMPARE(rig.engine->calls, QStringList({"play", "pause", "play"}));
    }

    // A pause that arrives while the chapter to play is loading wins: nothing plays once it loads,
    // and the next play request plays.
    void pauseWhileLoadingWins_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("next") << "next";
        QTest::newRow("previous") << "previous";
        QTest::newRow("a chapter") << "chapter";
        // The other rows start from a loaded book. This one has only been put back, so play()
        // itself has to load the file and can be overtaken by a pause in the same way.
        QTest::newRow("a book put back at start-up") << "restored";
    }
    void pauseWhileLoadingWins()
    {
        QFETCH(QString, request);
        Rig rig;
        // restoreBook sets the book, chapter and position without waiting for a load, which is why
        // it needs no syncWait.
        if (request == "restored")
            rig.service->restoreBook(someBook("1"), someChapters(3), 1, 0s, std::nullopt);
        else
            syncWait(rig.service->loadBook(someBook("1"), someChapters(3), 1));
        // Set only after the first load has finished; with loads held earlier, the syncWait above
        // would never return.
        rig.engine->holdLoads = true;
        // The coroutine runs at once as far as the held load and then hands control back, so the
        // pause below arrives in the middle of it. Index 1 of three chapters leaves room for next
        // and previous, and chapter 0 differs from the loaded one, so each of these needs a load.
        QCoro::Task<> playing = request == "next"       ? rig.service->playNext()
                                : request == "previous" ? rig.service->playPrevious()
                                : request == "chapter"  ? rig.service->playChapter(0)
                                                        : rig.service->play();
        rig.service->pause();
        rig.engine->releaseLoads();
        // The request ends normally: being overtaken by a pause is not a failure and throws
        // nothing.
        syncWait(std::move(playing));
        QVERIFY(!rig.engine->calls.contains("play"));
        QVERIFY(!rig.service->playing());

        // The hold is lifted so that a further load, if play() needs one, can complete.
        rig.engine->holdLoads = false;
        syncWait(rig.service->play());
        QVERIFY(rig.service->playing());
    }

    void progressIsSavedEveryIntervalUnderTheBookId()
    {
        Rig rig(20ms);
        syncWait(rig.service->loadBook(someBook("1234"), someChapters(3), 2));
        rig.engine->setPosition(Position(61'234'999));
        QTRY_VERIFY_WITH_TIMEOUT(rig.saved("1234") && rig.saved("1234")->positionMs > 0, 30000);
        const PlaybackProgress first = *rig.saved("1234");
        QCOMPARE(first.bookId, QStringLiteral("1234"));
        QCOMPARE(first.chapterIndex, 2);
        QCOMPARE(first.positionMs, 61'234); // whole milliseconds, truncated
        QVERIFY(first.updatedAt);
        QCOMPARE(*first.updatedAt, rig.clock.clock().now()); // the time of the save, from the clock

        // A position that stays where it is is not written again.
        QTest::qWait(100);
        QCOMPARE(rig.saved("1234")->updatedAt, first.updatedAt);
        // While paused a move (a seek) is still written at the next tick.
        rig.service->pause();
        rig.engine->setPosition(Position(62'000'000));
        QTRY_COMPARE_WITH_TIMEOUT(rig.saved("1234")->positionMs, 62'000, 30000);
    }

    // Between ticks, a pause and a chapter change save at once; so does shutdown.
    void pauseChapterChangeAndShutdownSaveAtOnce()
    {
        Rig rig; // the saver's own ticks never come
        syncWait(rig.service->loadBook(someBook("5"), someChapters(3), 0, 4s));
        syncWait(rig.service->play());
        // Read without waiting: the starting position is already in the record, four seconds into
        // the file.
        QCOMPARE(rig.saved("5")->positionMs, 4'000);

        rig.engine->setPosition(Position(9'000'000));
        rig.service->pause();
        // Again read directly after the call, so pause() must have written the record before it
        // returned.
        QCOMPARE(rig.saved("5")->positionMs, 9'000);

        syncWait(rig.service->playChapter(2));
        // The record names the new chapter at position 0, not at the 9 seconds reached in the old
        // one.
        QCOMPARE(rig.saved("5")->chapterIndex, 2);
        QCOMPARE(rig.saved("5")->positionMs, 0);

        rig.engine->setPosition(Position(3'000'000));
        rig.service->dispose();
        // dispose() must also have written before it returns, since no later tick will come.
        QCOMPARE(rig.saved("5")->positionMs, 3'000);
    }

    // A book's record is written only from the position of its own loaded chapter: not while its
    // chapter is still loading, not after that load failed, and not by the last save at shutdown.
    void recordIsOnlyWrittenFromTheBooksOwnChapter()
    {
        Rig rig(10ms);
        syncWait(rig.service->loadBook(someBook("A"), someChapters(2), 1));
        rig.engine->setPosition(Position(50'000'000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.saved("A") && rig.saved("A")->positionMs == 50'000, 30000);
        syncWait(rig.records.saveProgress("B", PlaybackProgress{"B", 3, 125'000, std::nullopt}.toJsonText()));

        rig.engine->holdLoads = true;
        rig.engine->failingSources << audioUrl(3);
        auto loading = rig.service->loadBook(someBook("B"), someChapters(4), 3, 125s);
        QVERIFY(!rig.service->isSaving());
        QTest::qWait(50);
        QCOMPARE(rig.saved("B")->positionMs, 125'000);
        QCOMPARE(rig.saved("A")->positionMs, 50'000);

        rig.engine->releaseLoads();
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(std::move(loading)));
        QCOMPARE(rig.service->currentBook()->id, QStringLiteral("B"));
        QCOMPARE(rig.service->currentIndex(), 3);
        QTest::qWait(50);
        rig.service->dispose();
        QCOMPARE(rig.saved("B")->positionMs, 125'000);
        QCOMPARE(rig.saved("B")->chapterIndex, 3);
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("release"));
    }

    void failedChapterLoadInsideABookStopsSavesUntilAChapterLoads()
    {
        Rig rig(10ms);
        rig.engine->failingSources << audioUrl(1);
        syncWait(rig.service->loadBook(someBook("A"), someChapters(3), 0));
        rig.engine->setPosition(Position(30'000'000));
        QTRY_COMPARE_WITH_TIMEOUT(rig.saved("A")->positionMs, 30'000, 30000);

        QSignalSpy failures(rig.service.get(), &AudioPlayerService::playbackFailed);
        rig.engine->nextSource.clear();
        rig.engine->finishSource(); // the advance to chapter 1, loaded at the end, fails
        QVERIFY(failures.wait(30000));
        QTest::qWait(50); // saver ticks that would write the failed chapter
        QCOMPARE(rig.saved("A")->chapterIndex, 0);
        QCOMPARE(rig.saved("A")->positionMs, 30'000);

        syncWait(rig.service->playChapter(2));
        rig.engine->setPosition(Position(1'500'000));
        QTRY_COMPARE_WITH_TIMEOUT(rig.saved("A")->chapterIndex, 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.saved("A")->positionMs, 1'500, 30000);
    }

    void disposeSavesOnceMoreThenReleases()
    {
        Rig rig;
        syncWait(rig.service->loadBook(someBook("7"), someChapters(2), 1));
        // One microsecond short of 10 seconds: the record must hold 9'999, because milliseconds
        // are cut off and not rounded.
        rig.engine->setPosition(Position(9'999'999));
        rig.engine->calls.clear();
        rig.service->dispose();
        QVERIFY(!rig.service->isSaving());
        QCOMPARE(rig.saved("7")->chapterIndex, 1);
        QCOMPARE(rig.saved("7")->positionMs, 9'999);
        // Releasing is the only call; shutdown does not pause the engine first.
        QCOMPARE(rig.engine->calls, QStringList({"release"}));

        // Without a book there is nothing to save, and dispose() must neither fail nor leave a
        // record.
        Rig idle;
        idle.service->dispose();
        QVERIFY(!idle.saved("7"));
    }

    // Reading is lenient about absence and strict about types. A missing or null index, position
    // or date takes its default, but a value of the wrong type fails the whole record. The book id
    // is required and must be text.
    void storedRecords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("chapterIndex");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("hasDate");
        QTest::newRow("complete")
            << R"({"bookId":"1","chapterIndex":3,"positionMs":125000,"updatedAt":"2024-05-01T09:30:15.250"})"
            << false << qint64(3) << qint64(125000) << true;
        QTest::newRow("no index or position")
            << R"({"bookId":"1"})" << false << qint64(0) << qint64(0) << false;
        QTest::newRow("nulls") << R"({"bookId":"1","chapterIndex":null,"positionMs":null,"updatedAt":null})"
                               << false << qint64(0) << qint64(0) << false;
        // Text that cannot be read as a date only loses the date; the index and position survive.
        // The row with a numeric date fails, because there the type is wrong and not just the
        // content.
        QTest::newRow("date that is not a date")
            << R"({"bookId":"1","chapterIndex":1,"positionMs":5,"updatedAt":"ayer"})" << false << qint64(1)
            << qint64(5) << false;
        QTest::newRow("not JSON") << "{bookId:" << true << qint64(0) << qint64(0) << false;
        QTest::newRow("not an object") << R"(["1",3])" << true << qint64(0) << qint64(0) << false;
        QTest::newRow("no book id") << R"({"chapterIndex":3})" << true << qint64(0) << qint64(0) << false;
        QTest::newRow("numeric book id") << R"({"bookId":1})" << true << qint64(0) << qint64(0) << false;
        // A position must be a whole number: 1.5 is refused, not truncated.
        QTest::newRow("real position")
            << R"({"bookId":"1","positionMs":1.5})" << true << qint64(0) << qint64(0) << false;
        QTest::newRow("text index") << R"({"bookId":"1","chapterIndex":"3"})" << true << qint64(0)
                                    << qint64(0) << false;
        QTest::newRow("numeric date")
            << R"({"bookId":"1","updatedAt":1714555815})" << true << qint64(0) << qint64(0) << false;
    }
    void storedRecords()
    {
        QFETCH(QString, stored);
        QFETCH(bool, fails);
        QFETCH(qint64, chapterIndex);
        QFETCH(qint64, positionMs);
        QFETCH(bool, hasDate);
        Rig rig;
        syncWait(rig.records.saveProgress("1", stored));
        // For failing rows the remaining columns are placeholders, so the test ends once the
        // exception has been seen.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(Failure, syncWait(rig.service->loadSavedProgress("1")));
            return;
        }
        const std::optional<PlaybackProgress> progress = syncWait(rig.service->loadSavedProgress("1"));
        QVERIFY(progress);
        QCOMPARE(progress->bookId, QStringLiteral("1"));
        QCOMPARE(progress->chapterIndex, chapterIndex);
        QCOMPARE(progress->positionMs, positionMs);
        QCOMPARE(bool(progress->updatedAt), hasDate);
        // A book with no record gives an empty result. That is an ordinary answer, kept apart from
        // the exception for an unreadable record.
        QVERIFY(!syncWait(rig.service->loadSavedProgress("2")));
    }

    // Fixes the stored text exactly: the order of the keys, three digits of milliseconds, and a
    // date in local time without an offset. Records already stored depend on this form being
    // readable.
    void progressJsonText()
    {
        PlaybackProgress progress{"lazarillo_0902_librivox", 3, 125000,
                                  QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250))};
        QCOMPARE(progress.toJsonText(),
                 QStringLiteral(R"({"bookId":"lazarillo_0902_librivox","chapterIndex":3,"positionMs":125000,)"
                                R"("updatedAt":"2024-05-01T09:30:15.250"})"));
        const PlaybackProgress back = PlaybackProgress::fromJsonText(progress.toJsonText());
        QCOMPARE(back.updatedAt, progress.updatedAt);
        progress.updatedAt.reset();
        // A missing date is written as an explicit null, which the reader accepts like an absent
        // key.
        QVERIFY(progress.toJsonText().endsWith(R"("updatedAt":null})"));
    }

    void lenientDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        // Built without a time zone, so it is local time. That is how text without an offset must
        // be read.
        const QDateTime local(QDate(2024, 5, 1), QTime(9, 30, 15, 250));
        QTest::newRow("as written") << "2024-05-01T09:30:15.250" << local;
        // Digits beyond the milliseconds are dropped: .250999 gives 250 ms, not 251.
        QTest::newRow("microseconds") << "2024-05-01T09:30:15.250999" << local;
        QTest::newRow("space, no fraction")
            << "2024-05-01 09:30:15" << QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15));
        QTest::newRow("date only") << "20240501" << QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        QTest::newRow("UTC")
            << "2024-05-01T09:30:15.250Z"
            << QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250), QTimeZone::utc()).toLocalTime();
        // 11:30 at two hours ahead is 09:30 UTC, the same instant as the row before. Both are
        // converted to local time, so the expected value follows the zone of the machine.
        QTest::newRow("offset")
            << "2024-05-01T11:30:15.250+02:00"
            << QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250), QTimeZone::utc()).toLocalTime();
        // February 2024 has 29 days, so day 30 is carried over into 1 March instead of being
        // refused.
        QTest::newRow("overflowing day")
            << "2024-02-30T00:00:00" << QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        QTest::newRow("last year of six digits")
            << "999999-12-31T23:59:59" << QDateTime(QDate(999999, 12, 31), QTime(23, 59, 59));
        // Later years could be written but never read back.
        QTest::newRow("carried past six-digit years") << "999999-12-31T24:00:00" << QDateTime();
        // Read as year 999999, month 99, day 99: the extra months alone carry the date eight years
        // past the limit.
        QTest::newRow("month carried past six-digit years") << "9999999999" << QDateTime();
        QTest::newRow("words") << "1 de mayo" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void lenientDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        const std::optional<QDateTime> parsed = parseDateTimeText(text);
        // An invalid QDateTime in the table stands for text that must not parse.
        QCOMPARE(bool(parsed), time.isValid());
        if (parsed) {
            QCOMPARE(*parsed, time);
            // Whatever parses must survive being written and read again, or a saved time could
            // change or vanish between runs.
            QCOMPARE(parseDateTimeText(localDateTimeText(*parsed)), parsed);
        }
    }

    // Chapter 0 is left as someChapters made it and chapter 1 gets a duration, a section number
    // and a local path, so the two rows show each role with and without a value.
    void chapterRows()
    {
        ChapterList chapters = someChapters(2);
        chapters[1].durationSecs = 754;
        chapters[1].sectionNumber = 2;
        chapters[1].localPath = QStringLiteral("/d/1.mp3");
        ChapterListModel model;
        QSignalSpy counts(&model, &ChapterListModel::countChanged);
        model.setChapters(chapters);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(counts.count(), 1);
        const QHash<int, QByteArray> roles = model.roleNames();
        // Looks the role up by name, as a view does, so the test does not depend on the numbers
        // behind the roles.
        auto value = [&](int row, const QByteArray& role) {
            return model.data(model.index(row), roles.key(role));
        };
        QCOMPARE(value(0, "chapterId").toString(), QStringLiteral("0"));
        QCOMPARE(value(0, "title").toString(), QStringLiteral("Capítulo 1"));
        // An unknown duration or section number is shown as −1, because a view needs a plain
        // number where the chapter has no value.
        QCOMPARE(value(0, "durationSecs").toLongLong(), -1);
        QCOMPARE(value(0, "sectionNumber").toLongLong(), -1);
        QCOMPARE(value(0, "hasLocalPath").toBool(), false);
        QCOMPARE(value(1, "durationSecs").toLongLong(), 754);
        QCOMPARE(value(1, "sectionNumber").toLongLong(), 2);
        QCOMPARE(value(1, "hasLocalPath").toBool(), true);
        QCOMPARE(value(1, "index").toInt(), 1);
    }

    // ---- the player ----

    void playBookResumes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("startChapter");
        QTest::addColumn<int>("chapterCount");
        QTest::addColumn<QStringList>("calls");
        const QString saved = R"({"bookId":"9","chapterIndex":3,"positionMs":125000,"updatedAt":null})";
        // The order matters: the seek comes after the source it applies to and before "play", so
        // nothing is heard from the start of the file. The volume is sent once before the load and
        // once after it; 0.75 is the stored 0.5 with the boost of 1.5.
        QTest::newRow("play action resumes the saved place")
            << saved << -1 << 5
            << QStringList{"volume 0.75", "source " + audioUrl(3), "volume 0.75", "seek 125000ms", "play"};
        // An explicit choice of chapter sets the saved position aside, so there is no seek even
        // though a record exists.
        QTest::newRow("a chosen chapter starts from its beginning")
            << saved << 1 << 5 << QStringList{"volume 0.75", "source " + audioUrl(1), "volume 0.75", "play"};
        // Index 9 is brought down to 3 in a list of four. The saved 125 seconds are kept, although
        // they were reached in another chapter.
        QTest::newRow("a saved chapter past a shorter list lands on the last")
            << R"({"bookId":"9","chapterIndex":9,"positionMs":125000})" << -1 << 4
            << QStringList{"volume 0.75", "source " + audioUrl(3), "volume 0.75", "seek 125000ms", "play"};
        QTest::newRow("nothing saved starts at the beginning")
            << QString() << -1 << 5
            << QStringList{"volume 0.75", "source " + audioUrl(0), "volume 0.75", "play"};
    }
    void playBookResumes()
    {
        QFETCH(QString, stored);
        QFETCH(int, startChapter);
        QFETCH(int, chapterCount);
        QFETCH(QStringList, calls);
        Rig rig;
        if (!stored.isEmpty())
            syncWait(rig.records.saveProgress("9", stored));
        rig.preferences.setDouble("playback_volume", 0.5);
        rig.preferences.setBool("volume_boost", true);
        Player& player = rig.makePlayer();
        // In the table −1 stands for no chosen chapter and is turned into an empty optional, which
        // makes the player look for the saved place.
        syncWait(player.playBook(someBook("9"), someChapters(chapterCount),
                                 startChapter >= 0 ? std::optional<int>(startChapter) : std::nullopt));
        QCOMPARE(rig.engine->calls, calls);
    }

    void playBookFailuresNeverPlay()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        syncWait(rig.records.saveProgress("9", "no es JSON"));
        // The unreadable record stops the request before the engine gets any call, not even the
        // volume.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(player.playBook(someBook("9"), someChapters(2))));
        QVERIFY(rig.engine->calls.isEmpty());

        rig.engine->failingSources << audioUrl(0);
        // With a chapter chosen the same unreadable record no longer stands in the way: the
        // request gets as far as the engine and fails there, on the source.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(player.playBook(someBook("9"), someChapters(2), 0)));
        QCOMPARE(rig.engine->calls, QStringList({"volume 1", "source " + audioUrl(0)}));
        // The book stays current after the failed load, though nothing plays.
        QCOMPARE(rig.service->currentBook()->id, QStringLiteral("9"));

        // A missing book is refused with the same kind of exception.
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(player.playBook(nullptr, someChapters(2))));
    }

    // The countdown follows the deadline on the clock, however the ticks fall: the volume fades out
    // over the last 30 seconds, then playback pauses and only afterwards the volume comes back.
    void sleepTimerFollowsTheDeadlineFadesThenPauses()
    {
        Rig rig;
        syncWait(rig.service->loadBook(someBook("1"), someChapters(1), 0));
        syncWait(rig.service->play());
        Player& player = rig.makePlayer(2ms);

        player.setSleepTimer(1);
        QCOMPARE(player.sleepTimerRemaining(), 60);
        QCOMPARE(player.sleepTimerText(), QStringLiteral("01:00"));
        QVERIFY(player.sleepTimerActive());
        rig.engine->calls.clear();

        rig.clock.advance(20s);
        QTRY_COMPARE_WITH_TIMEOUT(player.sleepTimerRemaining(), 40, 30000);
        QVERIFY(rig.engine->calls.isEmpty()); // no fade before the last 30 seconds
        rig.clock.advance(25s);
        QTRY_COMPARE_WITH_TIMEOUT(player.sleepTimerRemaining(), 15, 30000);
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("volume 0.5"));
        rig.clock.advance(12s);
        QTRY_COMPARE_WITH_TIMEOUT(player.sleepTimerRemaining(), 3, 30000);
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("volume 0.1"));
        QVERIFY(rig.service->playing());

        // A stalled event loop or a suspended machine: the next tick finds the deadline passed.
        rig.clock.advance(10min);
        QTRY_VERIFY_WITH_TIMEOUT(!player.sleepTimerActive(), 30000);
        QVERIFY(!rig.service->playing());
        QCOMPARE(player.sleepTimerRemaining(), -1);
        QCOMPARE(player.sleepTimerText(), QString());
        const QStringList tail = rig.engine->calls.mid(rig.engine->calls.lastIndexOf("pause"));
        QCOMPARE(tail, QStringList({"pause", "volume 1"}));
        QCOMPARE(rig.engine->calls.count("pause"), 1);
    }

    void sleepTimerRestartsExtendsAndClears()
    {
        Rig rig;
        Player& player = rig.makePlayer(2ms);
        player.setSleepTimer(15);
        QCOMPARE(player.sleepTimerRemaining(), 900);
        rig.clock.advance(10min);
        QTRY_COMPARE_WITH_TIMEOUT(player.sleepTimerRemaining(), 300, 30000);
        player.extendSleepTimer();
        QCOMPARE(player.sleepTimerRemaining(), 600);
        player.setSleepTimer(30);
        QCOMPARE(player.sleepTimerRemaining(), 1800);

        // In the fade, five more minutes bring the volume back.
        rig.clock.advance(29min + 50s);
        QTRY_COMPARE_WITH_TIMEOUT(player.sleepTimerRemaining(), 10, 30000);
        player.extendSleepTimer();
        QCOMPARE(player.sleepTimerRemaining(), 310);
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("volume 1"));

        player.setSleepTimer(0);
        QVERIFY(!player.sleepTimerActive());
        QCOMPARE(player.sleepTimerRemaining(), -1);
        QVERIFY(!rig.engine->calls.contains("pause"));
    }

    // Until the chapter's end: the countdown is the chapter's time left at the current speed, the
    // fade follows it, and the end pauses with the next chapter loaded, ready to play.
    void sleepTimerStopsAtTheChapterEnd()
    {
        Rig rig;
        syncWait(rig.service->loadBook(someBook("1"), someChapters(3), 0));
        syncWait(rig.service->play());
        Player& player = rig.makePlayer(2ms);
        rig.engine->setDuration(Position(100'000'000));
        rig.engine->setPosition(Position(80'000'000));
        player.setSpeed(2.0);

        player.setSleepTimerAtChapterEnd();
        QVERIFY(player.sleepTimerAtChapterEnd());
        QCOMPARE(player.sleepTimerRemaining(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(rig.engine->calls.contains(QStringLiteral("volume %1").arg(10.0 / 30.0)),
                                 30000);

        rig.engine->finishSource();
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->currentIndex(), 1, 30000);
        QVERIFY(!rig.service->playing());
        QVERIFY(!player.sleepTimerActive());
        QCOMPARE(rig.engine->calls.mid(rig.engine->calls.lastIndexOf("pause")),
                 QStringList({"pause", "volume 1", "source " + audioUrl(1), "volume 1"}));
        QCOMPARE(rig.engine->calls.count("play"), 1);

        // With the timer gone, the end of the next chapter plays on.
        rig.engine->calls.clear();
        player.play();
        rig.engine->finishSource();
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->currentIndex(), 2, 30000);
        QVERIFY(rig.service->playing());

        // Extended, a timer to the chapter's end becomes one to five minutes after it.
        rig.engine->setPosition(Position(40'000'000));
        player.setSleepTimerAtChapterEnd();
        QCOMPARE(player.sleepTimerRemaining(), 30);
        player.extendSleepTimer();
        QVERIFY(!player.sleepTimerAtChapterEnd());
        QVERIFY(!rig.service->stopsAtChapterEnd());
        QCOMPARE(player.sleepTimerRemaining(), 330);
    }

    // A file with chapter marks shows as its chapters: next, previous, the seek bar's range and the
    // relative seek work on them, playback moves the index from one to the next, and the saved position
    // stays the file's.
    void fileWithMarksShowsAndNavigatesItsChapters()
    {
        Rig rig;
        ChapterList files = someChapters(2);
        files[0].durationSecs = 200;
        files[1].durationSecs = 100;
        // The marks give only where each chapter starts. Its end is the next start, or the end of
        // the file for the last one: 0 to 60, 60 to 150 and 150 to 200 seconds.
        rig.engine->marks[audioUrl(0)] = {{"Uno", 0s}, {"Dos", 60s}, {"Tres", 150s}};
        Player& player = rig.makePlayer();
        syncWait(rig.service->loadBook(someBook("m"), files, 0));
        rig.engine->setDuration(200s);

        QStringList titles;
        for (const Chapter& chapter : rig.service->chapters())
            titles << chapter.title;
        // The second file has no marks, so it stands in the list as a single chapter under its own
        // title.
        QCOMPARE(titles, QStringList({"Uno", "Dos", "Tres", "Capítulo 2"}));
        QCOMPARE(player.chapters()->count(), 4);
        QCOMPARE(rig.service->files().size(), 2);
        QCOMPARE(player.duration(), 60'000);
        // The book's length is the sum of the files, 200 + 100 seconds, and does not depend on how
        // they are split.
        QCOMPARE(player.bookDuration(), 300'000);

        // Playing on crosses into the next chapter of the file.
        syncWait(rig.service->play());
        rig.engine->setPosition(70s);
        QCOMPARE(player.currentIndex(), 1);
        QCOMPARE(player.currentChapterTitle(), QStringLiteral("Dos"));
        // 70 seconds into the file is 10 seconds into "Dos", which starts at 60. The book position
        // still counts all 70.
        QCOMPARE(player.position(), 10'000);
        QCOMPARE(player.duration(), 90'000);
        QCOMPARE(player.bookPosition(), 70'000);
        QCOMPARE(player.listenedChapters(), 1);

        // Moves inside the file are seeks, never loads.
        rig.engine->calls.clear();
        player.seek(30'000);
        // The player's seek counts from the start of the chapter and the engine's from the start
        // of the file: 60 + 30 = 90 seconds.
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("seek 90000ms"));
        syncWait(rig.service->playNext());
        QCOMPARE(player.currentIndex(), 2);
        QCOMPARE(player.duration(), 50'000); // to the file's end
        QVERIFY(rig.engine->calls.contains("seek 150000ms"));
        // 2 seconds into "Tres", so within the 3 seconds in which "previous" goes back a chapter
        // instead of restarting. The position in the file, 152 seconds, would have given a
        // restart.
        rig.engine->setPosition(152s);
        syncWait(rig.service->playPrevious());
        QCOMPARE(player.currentIndex(), 1);
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("play"));
        QVERIFY(rig.engine->calls.contains("seek 60000ms"));
        rig.engine->setPosition(62s);
        // 62 − 15 is 47 seconds in the file. The jump is not stopped at the start of the chapter,
        // so it lands in "Uno".
        player.seekRelative(-15); // back over the start of "Dos"
        QCOMPARE(player.currentIndex(), 0);
        QCOMPARE(player.position(), 47'000);
        QVERIFY(!rig.engine->calls.join(' ').contains("source"));

        rig.service->pause();
        // The record counts files, not shown chapters: file 0 at 47 seconds. This way it stays
        // valid if the file's marks change.
        QCOMPARE(rig.saved("m")->chapterIndex, 0);
        QCOMPARE(rig.saved("m")->positionMs, 47'000);

        // The next file is the next chapter after the file's last.
        syncWait(rig.service->playChapter(2));
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("play"));
        syncWait(rig.service->playNext());
        // Index 3 among the shown chapters is file 1 in the book's own list. Both numbers are
        // needed from here on and must not be confused.
        QCOMPARE(player.currentIndex(), 3);
        QCOMPARE(rig.engine->calls.filter("source"), QStringList{"source " + audioUrl(1)});
        // Its rows keep the file's own place in the book's list.
        QCOMPARE(player.currentFileIndex(), 1);
    }

    // Saved inside an inner chapter, the position resumes there after a restart. The book put back at
    // start shows its inner chapters at once, from the marks kept in the database, with the current
    // one right; marks kept from an older file give way to what the engine reads in it now. A file
    // without marks is one chapter as before. A book loaded anew shows its kept chapters while its
    // file loads.
    void positionInsideAnInnerChapterResumesAfterRestart()
    {
        Rig rig;
        const QString m4b = QStringLiteral("https://audio.test/libro.m4b");
        ChapterList files = someChapters(2);
        files[0].audioUrl = m4b;
        const QList<ChapterMark> marks{{"Uno", 0s}, {"Dos", 60s}, {"Tres", 150s}};
        rig.engine->marks[m4b] = marks;
        syncWait(rig.service->loadBook(someBook("m"), files, 0, 95s));
        QCOMPARE(rig.service->currentIndex(), 1);
        QCOMPARE(rig.service->positionMs(), 35'000);
        rig.service->dispose();
        QCOMPARE(rig.saved("m")->chapterIndex, 0);
        QCOMPARE(rig.saved("m")->positionMs, 95'000);

        // Put back at start, before the file is read again: its chapters as kept, at the position.
        rig.restart();
        Player& restored = rig.makePlayer();
        syncWait(rig.listening->load());
        QCOMPARE(restored.chapters()->count(), 4);
        QCOMPARE(rig.service->currentChapterTitle(), QStringLiteral("Dos"));
        QCOMPARE(rig.service->positionMs(), 35'000);
        QCOMPARE(restored.duration(), 90'000);
        // The file now holds other marks: they replace the kept ones once it is read.
        rig.engine->marks[m4b] = {{"Primera", 0s}, {"Segunda", 90s}};
        syncWait(rig.service->play());
        QCOMPARE(rig.service->chapters().size(), 3);
        QCOMPARE(rig.service->currentChapterTitle(), QStringLiteral("Segunda"));
        QCOMPARE(rig.service->positionMs(), 5'000);
        QCOMPARE(rig.engine->calls.filter("seek"), QStringList{"seek 95000ms"});

        // Played from the book's page, through its saved record.
        rig.restart();
        rig.engine->marks[m4b] = marks;
        Player& player = rig.makePlayer();
        syncWait(player.playBook(someBook("m"), files));
        QCOMPARE(player.currentIndex(), 1);
        QCOMPARE(player.position(), 35'000);

        // A book whose files have no marks: its chapters are its files.
        syncWait(player.playBook(someBook("plain"), someChapters(3), 2));
        QCOMPARE(player.chapters()->count(), 3);
        QCOMPARE(player.currentIndex(), 2);
        QCOMPARE(player.currentFileIndex(), 2);

        // Loaded in a new run while its file is slow to come: the kept chapters show meanwhile, at the
        // place being loaded.
        rig.restart();
        rig.engine->marks[m4b] = marks;
        rig.engine->holdLoads = true;
        QCoro::Task<> loading = rig.service->loadBook(someBook("m"), files, 0, 95s);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->chapters().size(), 4, 30000);
        QCOMPARE(rig.service->currentChapterTitle(), QStringLiteral("Dos"));
        QCOMPARE(rig.service->positionMs(), 35'000);
        rig.engine->releaseLoads();
        syncWait(std::move(loading));
        QCOMPARE(rig.service->currentChapterTitle(), QStringLiteral("Dos"));
    }

    // A cue sheet beside a local file splits it into the sheet's tracks, read in the background when
    // the book loads, and wins over the file's own marks; a sheet naming another file is not applied,
    // and a file without a sheet keeps its own marks. What was found is there at once after a restart.
    void cueSheetBesideALocalFileGivesItsChapters()
    {
        Rig rig;
        const QDir folder(rig.dir.filePath("Marianela"));
        QVERIFY(folder.mkpath("."));
        auto write = [&folder](const QString& name, const QByteArray& bytes) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("Marianela.mp3", {});
        write("Epílogo.m4b", {});
        write("Marianela.cue", "FILE \"Marianela.mp3\" MP3\r\n"
                               "  TRACK 01 AUDIO\r\n    TITLE \"Perdido\"\r\n    INDEX 01 00:00:00\r\n"
                               "  TRACK 02 AUDIO\r\n    TITLE \"Guiado\"\r\n    INDEX 01 01:00:00\r\n"
                               "  TRACK 03 AUDIO\r\n    TITLE \"Un socavón\"\r\n    INDEX 01 02:30:00\r\n");
        write("Otra.cue", "FILE \"Otra.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                          "INDEX 01 00:20:00\n");
        ChapterList files = someChapters(2);
        files[0].localPath = folder.filePath("Marianela.mp3");
        files[0].durationSecs = 200;
        files[1].localPath = folder.filePath("Epílogo.m4b");
        files[1].durationSecs = 100;
        files[1].title = QStringLiteral("Epílogo");
        rig.engine->marks[QUrl::fromLocalFile(*files[0].localPath).toString()] = {{"Uno", 0s}, {"Dos", 40s}};
        rig.engine->marks[QUrl::fromLocalFile(*files[1].localPath).toString()] = {{"Fin", 0s}, {"Coda", 50s}};
        auto titles = [&rig] {
            QStringList shown;
            for (const Chapter& chapter : rig.service->chapters())
                shown << chapter.title;
            return shown;
        };

        syncWait(rig.service->loadBook(someBook("cue"), files, 0, 70s));
        QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList({"Perdido", "Guiado", "Un socavón", "Epílogo"}),
                                  30000);
        QCOMPARE(rig.service->currentIndex(), 1);
        QCOMPARE(rig.service->positionMs(), 10'000);
        QCOMPARE(rig.service->durationMs(), 90'000);
        syncWait(rig.service->playNext());
        QCOMPARE(rig.engine->calls.filter("seek").last(), QStringLiteral("seek 150000ms"));
        syncWait(rig.service->playNext());
        QCOMPARE(titles(), QStringList({"Perdido", "Guiado", "Un socavón", "Fin", "Coda"}));
        QCOMPARE(rig.service->currentIndex(), 3);
        rig.service->dispose();

        rig.restart();
        syncWait(rig.listening->load());
        QCOMPARE(titles(), QStringList({"Perdido", "Guiado", "Un socavón", "Fin", "Coda"}));
        QCOMPARE(rig.service->currentIndex(), 3);
    }

    // The timer to the chapter's end stops at the end of an inner chapter, and at a join of two files
    // the next one is not prepared, so playback pauses there with it loaded.
    void chapterEndTimerStopsAtInnerChaptersAndJoins()
    {
        Rig rig;
        rig.engine->marks[audioUrl(0)] = {{"Uno", 0s}, {"Dos", 60s}};
        Player& player = rig.makePlayer(2ms);
        syncWait(rig.service->loadBook(someBook("m"), someChapters(2), 0));
        rig.engine->setDuration(100s);
        syncWait(rig.service->play());
        rig.engine->setPosition(50s);
        player.setSleepTimerAtChapterEnd();
        QCOMPARE(player.sleepTimerRemaining(), 10);
        QVERIFY(rig.engine->nextSource.isEmpty());

        rig.engine->setPosition(Position(60'040'000)); // played just past the mark
        QVERIFY(!rig.service->playing());
        QCOMPARE(player.currentIndex(), 1);
        // Paused, back on the mark, then the volume back for the next play.
        QCOMPARE(rig.engine->calls.mid(rig.engine->calls.lastIndexOf("pause")),
                 QStringList({"pause", "seek 60000ms", "volume 1"}));
        QVERIFY(!player.sleepTimerActive());
        QCOMPARE(rig.engine->nextSource, QUrl(audioUrl(1)));

        // Again in the file's last chapter: its end is the join, where it pauses.
        syncWait(rig.service->play());
        player.setSleepTimerAtChapterEnd();
        QVERIFY(rig.engine->nextSource.isEmpty());
        rig.engine->setPosition(99s);
        rig.engine->finishSource();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentIndex(), 2, 30000);
        QVERIFY(!rig.service->playing());
        QVERIFY(!player.sleepTimerActive());
        QCOMPARE(rig.engine->calls.last(), QStringLiteral("volume 1"));
        QVERIFY(rig.engine->calls.contains("source " + audioUrl(1)));
    }

    void sleepTimerChoiceIsRemembered()
    {
        Rig rig;
        QCOMPARE(rig.makePlayer().sleepTimerChoice(), 0);
        rig.player->setSleepTimer(45);
        QCOMPARE(rig.player->sleepTimerChoice(), 45);
        // The last choice replaces the 45 minutes, and the stop at the chapter's end is remembered
        // as a value of its own.
        rig.player->setSleepTimerAtChapterEnd();
        rig.restart();
        QCOMPARE(rig.makePlayer().sleepTimerChoice(), playback::sleepTimerAtChapterEnd);
        QVERIFY(!rig.player->sleepTimerActive()); // remembered, not started
    }

    void expandedIsSetOnce()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        QSignalSpy changes(&player, &Player::expandedChanged);
        player.setExpanded();
        player.setExpanded();
        QVERIFY(player.expanded());
        // The second call changes nothing and must stay silent, so views are not told twice.
        QCOMPARE(changes.count(), 1);
    }

    // A source that breaks while it plays is loaded again at the position it reached, a few times;
    // then the player stops, keeps that position saved, and leaves a notice whose retry resumes there.
    void brokenSourceIsReloadedThenReported()
    {
        Rig rig;
        Player& player = rig.makePlayer();
        syncWait(player.playBook(someBook("7"), someChapters(3), 1));
        QSignalSpy failures(rig.service.get(), &AudioPlayerService::playbackFailed);

        for (int attempt = 0; attempt < AudioPlayerService::reloadAttempts; ++attempt) {
            rig.engine->calls.clear();
            rig.engine->breakSource(Position(42'000'000));
            QTRY_COMPARE_WITH_TIMEOUT(rig.engine->calls.count("play"), 1, 30000);
            QCOMPARE(rig.engine->calls.first(), "source " + audioUrl(1));
            QVERIFY(rig.engine->calls.contains("seek 42000ms"));
            QCOMPARE(rig.service->currentIndex(), 1);
        }
        QCOMPARE(failures.count(), 0);

        rig.engine->breakSource(Position(42'000'000));
        QVERIFY(failures.wait(30000));
        QVERIFY(!player.playing());
        QCOMPARE(player.position(), 42'000);
        QCOMPARE(rig.notices.count(), 1);
        QVERIFY(rig.notices.latestRetryable());
        QCOMPARE(rig.saved("7")->positionMs, 42'000);
        QCOMPARE(rig.saved("7")->chapterIndex, 1);

        rig.engine->calls.clear();
        rig.notices.retryLatest();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 30000);
        QCOMPARE(rig.engine->calls,
                 QStringList({"source " + audioUrl(1), "volume 1", "seek 42000ms", "play"}));
    }

    // The reloads of a broken stream wait longer each time, so that a short outage is ridden out; a
    // pause while one waits stops it, and playing again loads the chapter where it broke.
    void brokenSourceReloadsBackOff()
    {
        Rig rig;
        rig.reloadDelays = {0ms, 0ms, 1h};
        rig.restart();
        syncWait(rig.service->loadBook(someBook("9"), someChapters(2), 0));
        syncWait(rig.service->play());
        QSignalSpy failures(rig.service.get(), &AudioPlayerService::playbackFailed);
        for (int attempt = 0; attempt < 2; ++attempt) {
            rig.engine->calls.clear();
            rig.engine->breakSource(Position(5'000'000));
            QTRY_COMPARE_WITH_TIMEOUT(rig.engine->calls.count("play"), 1, 30000);
        }
        rig.engine->calls.clear();
        rig.engine->breakSource(Position(7'000'000));
        // The third waits its hour: neither a reload nor a notice meanwhile.
        QTest::qWait(200);
        QCOMPARE(rig.engine->calls, QStringList());
        QCOMPARE(failures.count(), 0);
        QVERIFY(rig.service->playing());

        rig.service->pause();
        syncWait(rig.service->play());
        QCOMPARE(rig.engine->calls,
                 QStringList({"pause", "source " + audioUrl(0), "volume 1", "seek 7000ms", "play"}));
        QCOMPARE(failures.count(), 0);
    }

    // The position 0 a broken source reports is never saved over the position it had reached.
    void brokenSourceNeverSavesItsZeroPosition()
    {
        Rig rig(5ms);
        syncWait(rig.service->loadBook(someBook("8"), someChapters(1), 0));
        syncWait(rig.service->play());
        rig.engine->setPosition(Position(90'000'000));
        QTRY_COMPARE_WITH_TIMEOUT(rig.saved("8")->positionMs, 90'000, 30000);
        rig.engine->failingSources << audioUrl(0); // every reload fails as well
        QSignalSpy failures(rig.service.get(), &AudioPlayerService::playbackFailed);
        rig.engine->breakSource(Position(90'000'000));
        QVERIFY(failures.wait(30000));
        QCOMPARE(rig.service->positionMs(), 90'000);
        rig.service->dispose(); // the last save, as at shutdown
        QCOMPARE(rig.saved("8")->positionMs, 90'000);
    }
};

// Runs the tests with a QCoreApplication and no windows; the event loop is still needed for the
// timers, queued calls and coroutines.
QTEST_GUILESS_MAIN(AudioServiceTest)
#include "test_audio_service.moc"
