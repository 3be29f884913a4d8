// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/failure.h"
#include "records/playback_progress.h"
#include "services/audio_engine.h"
#include "services/clock.h"
#include "services/inner_chapters.h"
#include "services/lifetime.h"
#include "services/mark_sources.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <tuple>

class HttpClient;
class Preferences;
class RecordStore;

namespace playback {
inline constexpr const char* volumeKey = "playback_volume";
inline constexpr const char* volumeBoostKey = "volume_boost";
inline constexpr const char* progressKeyPrefix = "progress_";
// The speed a book starts at until one is chosen for it.
inline constexpr const char* defaultSpeedKey = "default_speed";
// Whether playing again after a pause goes back a little.
inline constexpr const char* rewindOnResumeKey = "rewind_on_resume";
inline constexpr const char* skipSilenceKey = "skip_silence";
// Whether books are levelled unless one was chosen for a book.
inline constexpr const char* levelVolumeKey = "level_volume";
inline constexpr const char* monoKey = "mono_audio";

inline constexpr double minSpeed = 0.5;
inline constexpr double maxSpeed = 3.0;
// A speed within minSpeed..maxSpeed, on a step of 0.05.
double validSpeed(double speed);
// The stored default speed (1.0 when none is stored).
double storedDefaultSpeed(const Preferences& preferences);

// How far playing again goes back after a pause of `pause`: nothing after a moment, a little after
// some seconds, more after minutes, most after an hour or more.
std::chrono::seconds rewindAfter(std::chrono::milliseconds pause);

// The boost raises the amplitude by half, also above the source's own level; a volume is an
// amplitude factor within 0..maxVolume.
inline constexpr double boostFactor = 1.5;
inline constexpr double maxVolume = boostFactor;

// The volume given to the engine: `volume`, raised by half when the boost is on, kept within
// 0..maxVolume.
double boostedVolume(double volume, bool boost);
// The same rule over the stored settings (1.0 and no boost when absent).
double storedEffectiveVolume(const Preferences& preferences);

// The engine address of a chapter path. A path is local when it begins with "file://" or "/", or is
// a drive path ("C:\..."); a "file://" path is taken as it is and other local paths become file URIs.
// Anything else is a network address, taken unchanged.
QUrl sourceAddress(const QString& path);
} // namespace playback

// The one playback service: the book being played, its chapters and the loaded chapter, the transport
// operations, automatic advance at the end of a chapter, and the book's saved position: looked at every
// few seconds while a chapter of it is loaded, and on pause, chapter change and shutdown, and written
// to the database only when it changed.
//
// A book is a list of files. A file that carries chapter marks of its own (an .m4b's chapters, an
// MP3's chapter frames, the tracks of a cue sheet beside it) shows as one chapter per mark: the
// chapter index, the position and the duration here are those of that inner chapter, and moving
// between two chapters of one file is a seek. The marks are those the engine read, or the sheet's
// (looked for in the background when a book is loaded), or, until then, those kept in the database
// from an earlier run, so that a book put back at start shows its chapters at once. The saved
// position stays that of the file (its index in the book's list and the position in it), so it reads
// the same whether the marks are known or not. While a file plays, the next one is prepared in the
// engine, which moves on to it without a gap.
//
// It also remembers every book it loads with its chapter list, the speed and the levelling chosen for
// each book (a new book starts at the default ones), and that a book was finished when its last chapter
// ended. Playing again after a pause goes back a little, the more the longer the pause. The last book can be
// put back without loading the engine: the chapter is loaded when it is first played.
//
// A stream that fails while it plays (cut by the network) is loaded again from the position it
// reached, a few times and each time after a longer wait, before the failure is reported through
// `playbackFailed`; the position saved is the one reached, never the engine's position of a source it
// no longer holds. A local file that cannot be played is reported, and playback moves on to the next
// file; any other failure (no audio output) is reported and playback pauses.
class AudioPlayerService : public QObject {
    Q_OBJECT

public:
    using Position = AudioEngine::Position;

    // How many times a failed stream is loaded again before its failure is reported.
    static constexpr int reloadAttempts = 3;
    using ReloadDelays = std::array<std::chrono::milliseconds, reloadAttempts>;
    // The waits before each of those loads: long enough together to ride out a short outage.
    static constexpr ReloadDelays defaultReloadDelays{std::chrono::seconds(1), std::chrono::seconds(4),
                                                      std::chrono::seconds(15)};

    // `saveInterval` is the period of the progress saver. `http`, when given, tells a secure stream the
    // engine could not open because its server's certificate did not verify from other failures.
    AudioPlayerService(std::unique_ptr<AudioEngine> engine, Preferences& preferences, RecordStore& records,
                       std::chrono::milliseconds saveInterval = std::chrono::seconds(5), Clock clock = {},
                       ReloadDelays reloadDelays = defaultReloadDelays, HttpClient* http = nullptr);
    ~AudioPlayerService() override;

    // Makes `book` the current book with its `files`, loads the file at `startIndex` (clamped into the
    // list) at `startPosition` in that file, as a saved record has them, and starts the progress saver
    // once it is loaded. Does not start playback.
    QCoro::Task<> loadBook(AudiobookPtr book, ChapterList files, qint64 startIndex,
                           std::optional<Position> startPosition = std::nullopt);
    // Makes `book` the current book, paused at `position` of the file at `index` since `pausedAt`,
    // without loading anything: the file loads when it is played. `marks` are the chapter marks an
    // earlier run kept for the book's files. Does nothing once a book is set.
    void restoreBook(AudiobookPtr book, ChapterList files, qint64 index, Position position,
                     std::optional<QDateTime> pausedAt, const MarksByFile& marks = {});
    // Loads the chapter at `index` into the engine, at `startPosition` of it; an index outside the list
    // does nothing. A chapter of the file already loaded is reached by a seek.
    QCoro::Task<> loadChapter(qint64 index, std::optional<Position> startPosition = std::nullopt);
    // Where a place in the chapter at `index` lies in the book's files: the index of its file in
    // files() and the position in that file, the form that lasts when the chapters are split anew.
    std::pair<int, Position> filePlace(int index, Position position) const;
    // Goes to `position` of the file at `file` of files(): a seek within the file loaded, otherwise a
    // load of that file. Does not change the playing flag.
    QCoro::Task<> loadFilePlace(int file, Position position);
    // The next chapter, played; nothing at the last chapter.
    QCoro::Task<> playNext();
    // Completes as soon as playback has started. A chapter that failed to load is loaded again first;
    // one whose source failed while playing, at the position it had reached. A pause that arrives
    // while a chapter loads wins: nothing plays once it has loaded. A local file that cannot be played
    // is reported through `playbackFailed` and the next file plays instead (here and in playAfter).
    QCoro::Task<> play();
    // Plays once `loading` has finished, unless a pause arrived meanwhile.
    QCoro::Task<> playAfter(QCoro::Task<> loading);
    QCoro::Task<> togglePlayPause();
    QCoro::Task<> playChapter(int index);
    // Back to the start of the chapter after its first 3 seconds, otherwise the previous chapter.
    QCoro::Task<> playPrevious();

    void pause();
    // Pauses and goes back to the start of the book's first chapter.
    QCoro::Task<> returnToStart();
    // A position in the current chapter.
    void seek(Position position);
    // A jump by `seconds` from the live position, across chapters of one file; never before the
    // file's start.
    void seekRelative(int seconds);
    // Applied at once and remembered for the current book.
    void setSpeed(double speed);
    // Shortens long pauses in what plays; starts as stored in the preferences.
    void setSkipSilence(bool skip);
    // Levels the loudness of the current book, applied at once and remembered for the book.
    void setLevelVolume(bool level);
    // Whether books are levelled unless one was chosen for a book: applied to the current book
    // when it has no choice of its own.
    void setDefaultLevelVolume(bool level);
    bool levelVolume() const { return m_levelVolume; }
    // Both channels into each ear; starts as stored in the preferences.
    void setMono(bool mono);
    // A factor on the volume, 0..1, for fading out; the volume setting itself stays.
    void setFade(double fade);
    // When set, the end of a chapter pauses instead of playing the next one, which is made ready.
    void setStopAtChapterEnd(bool stop);
    bool stopsAtChapterEnd() const { return m_stopAtChapterEnd; }
    // An amplitude factor, clamped to 0..playback::maxVolume, applied at once and to every chapter
    // loaded later.
    void setVolume(double volume);
    // How often, in chapter time, positionChanged() comes while playing (besides every jump and every
    // start of an inner chapter): what shows the position asks for what it can show.
    void setPositionStep(std::chrono::milliseconds step);

    // The saved record of a book; none when nothing is stored. Throws Failure when the stored text is
    // not a valid record.
    QCoro::Task<std::optional<PlaybackProgress>> loadSavedProgress(QString bookId) const;

    // Stops the saver, saves the position of the loaded chapter once more (the write lands before the
    // database closes) and releases the engine.
    void dispose();

    const AudiobookPtr& currentBook() const { return m_currentBook; }
    bool hasBook() const { return bool(m_currentBook); }
    // The chapters shown: the files, with those that carry marks split into their inner chapters.
    const ChapterList& chapters() const { return m_inner.chapters; }
    int currentIndex() const { return int(m_currentIndex); }
    // The book's files as it was given them, and the index of the current one: what the saved position
    // and the stored records refer to.
    const ChapterList& files() const { return m_files; }
    int currentFile() const;
    std::optional<Chapter> currentChapter() const;
    QString currentChapterTitle() const;
    double currentVolume() const { return m_currentVolume; }

    bool playing() const;
    // In the current chapter.
    Position position() const;
    qint64 positionMs() const;
    // The current chapter's length: from the engine, else from the catalogue; -1 while unknown.
    qint64 durationMs() const;
    double speed() const;

    // Whether the progress saver runs.
    bool isSaving() const { return m_progressTimer.isActive(); }

signals:
    void currentBookChanged();
    void currentIndexChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void speedChanged();
    void levelVolumeChanged();
    // The chapter list changed: a file's length the catalogue did not give was filled in from the
    // engine, or a file's inner chapters were found.
    void chaptersChanged();
    // A position of the current book was saved.
    void progressSaved(const PlaybackProgress& progress);
    // A position could not be written; the next save writes again, even at the same place.
    void progressSaveFailed(const Failure& failure);
    // The last chapter of a book played to its end.
    void bookFinished(const QString& bookId);
    // Playback paused at the end of a chapter because it was asked to.
    void stoppedAtChapterEnd();
    // Playback stopped on a failure nobody waited for: a source that kept failing, or the automatic
    // advance to the next chapter.
    void playbackFailed(const Failure& failure);

private:
    void advance();
    // The engine went on by itself to the file prepared after the current one.
    void advanced();
    void prepareNext();
    // Takes the marks the engine read in the current file.
    void adoptMarks();
    // Looks for the cue sheets beside the book's files in the background and, when `stored`, reads
    // the marks kept for it, taking each as it arrives while the book is still the current one.
    QCoro::Task<> lookUpMarks(AudiobookPtr book, bool stored);
    // The marks in force changed for a file of the current book: its chapters again, and the marks
    // kept for a later run.
    void followMarks();
    // The chapters again from the files and their marks, keeping the place in the current file.
    void rebuildChapters();
    // Loads the file of the chapter at `index` at `filePosition` of that file.
    QCoro::Task<> loadFile(qint64 index, std::optional<Position> filePosition);
    // Throws `failure`, the engine's failure to load `source`, or the certificate failure behind it.
    QCoro::Task<> throwLoadFailure(QUrl source, std::exception_ptr failure);
    // A seek within the current file, followed by the chapter index.
    void seekInFile(Position position);
    // The chapter index follows the position in the file; `played` when playback carried it there,
    // which is the end of a chapter.
    void followPosition(bool played);
    const InnerChapters::Span& currentSpan() const { return m_inner.spans.at(m_currentIndex); }
    // The position in the current file, also while it is not loaded.
    Position filePosition() const;
    void sourceFailed(const Failure& failure, Position reached);
    // Loads a failed stream again after a wait, or reports the failure: at once for anything but a
    // stream, or once the stream has failed too often.
    void reloadOrReport(const Failure& failure);
    QCoro::Task<> reload(quint64 generation);
    // Runs `playing`; a local file it finds unplayable is reported and the next file plays.
    QCoro::Task<> movingOnFromUnplayable(QCoro::Task<> playing);
    QCoro::Task<> loadThenPlay(QCoro::Task<> loading, quint64 pauses);
    // Reports the unplayable current file and plays the next one; pauses at the last.
    QCoro::Task<> moveOnFrom(Failure failure);
    void saveProgress();
    QCoro::Task<> applyBookSpeed(AudiobookPtr book);
    // The book's own levelling, else the default one.
    QCoro::Task<> applyBookLevel(AudiobookPtr book);
    void applyLevelVolume(bool level);
    void rememberBook();
    void fillDuration();
    // Goes back before playing again after a pause that began at `pausedAt`.
    void rewindForResume(std::optional<QDateTime> pausedAt);
    QCoro::Task<> pauseAtChapterEnd();
    // Plays, unless a pause came after the request counted `pauses`.
    QCoro::Task<> playUnlessPausedSince(quint64 pauses);
    // Saves `position` of the current file.
    void store(Position position);
    QCoro::Task<> writeProgress(PlaybackProgress progress);
    void setCurrentIndex(qint64 index);
    // Gives the engine the step and the starts of the current file's chapters to report by.
    void updatePositionTicks();

    Lifetime m_lifetime = makeLifetime();
    std::unique_ptr<AudioEngine> m_player;
    Clock m_clock;
    Preferences& m_preferences;
    RecordStore& m_records;
    HttpClient* m_http;
    AudiobookPtr m_currentBook;
    ChapterList m_files;
    // Marks of files, by source; kept for the run, so a book loaded again splits at once.
    MarkSources m_marks;
    InnerChapters m_inner;
    qint64 m_currentIndex = 0;
    // Set while the service itself seeks, so the move is not taken for playback reaching a chapter's end.
    bool m_seeking = false;
    QTimer m_progressTimer;
    double m_currentVolume = 1.0;
    double m_fade = 1.0;
    bool m_levelVolume = false;
    // The levelling chosen for the current book; none when it follows the default.
    std::optional<bool> m_bookLevel;
    bool m_stopAtChapterEnd = false;
    std::chrono::milliseconds m_positionStep{1000};
    // When playback of the loaded chapter was last paused; none while playing or after a new chapter.
    std::optional<QDateTime> m_pausedAt;
    // Whether the engine holds the chapter at m_currentIndex of m_currentBook; only then does a save
    // describe the current book.
    bool m_chapterLoaded = false;
    // Where in its file a chapter whose source failed resumes, and how often it was loaded again so far.
    std::optional<Position> m_resumeAt;
    // Where in its file the chapter being loaded starts playing.
    std::optional<Position> m_loadingAt;
    int m_reloads = 0;
    const ReloadDelays m_reloadDelays;
    // The wait before the next load of a failed stream.
    QTimer m_reloadTimer;
    // Counts chapter loads, so a load that another one overtook leaves the state alone.
    quint64 m_loadGeneration = 0;
    // Counts pauses, so a play waiting for a load knows whether the user paused in the meantime.
    quint64 m_pauses = 0;
    bool m_disposed = false;
    // What the last save wrote (book id, file index, position in ms); a save that would write the same
    // writes nothing.
    std::optional<std::tuple<QString, qint64, qint64>> m_lastSaved;
};
