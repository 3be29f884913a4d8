// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"
#include "app/chapter_list_model.h"
#include "app/sleep_timer.h"
#include "records/audiobook.h"
#include "records/book_position.h"
#include "records/chapter.h"
#include "services/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class AudioPlayerService;
class Listening;
class Notices;
class Preferences;
class QJSEngine;
class QQmlEngine;
class QWindow;

namespace playback {
// The last sleep timer chosen: its minutes, or sleepTimerAtChapterEnd.
inline constexpr const char* sleepTimerChoiceKey = "sleep_timer_choice";
inline constexpr int sleepTimerAtChapterEnd = -1;
// How far the skip buttons jump back and ahead, in seconds.
inline constexpr const char* skipBackKey = "skip_back_seconds";
inline constexpr const char* skipForwardKey = "skip_forward_seconds";
inline constexpr int defaultSkipSeconds = 15;
// The skip amounts offered, in seconds.
QList<int> skipChoices();
// The stored skip amount under `key`; the default when none of the choices is stored.
int storedSkipSeconds(const Preferences& preferences, const char* key);
} // namespace playback

// The player the screens show and drive: the current book and chapter, how far into the book and how
// much is left, the transport controls, the rule for resuming a book at its saved position, the sleep
// timer and the expanded player. Every failure of an operation the screens start goes to the notices,
// with a retry.
class Player : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasBook READ hasBook NOTIFY currentBookChanged)
    Q_PROPERTY(Book currentBook READ currentBook NOTIFY currentBookChanged)
    Q_PROPERTY(ChapterListModel* chapters READ chapters CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // The index of the current chapter's file in the book's own chapter list (the one the book's page
    // shows), which has a file with chapter marks as one row.
    Q_PROPERTY(int currentFileIndex READ currentFileIndex NOTIFY currentIndexChanged)
    // How many chapters from the start are behind the current one; all of them once the book is
    // finished.
    Q_PROPERTY(int listenedChapters READ listenedChapters NOTIFY listenedChaptersChanged)
    Q_PROPERTY(QString currentChapterTitle READ currentChapterTitle NOTIFY currentIndexChanged)
    // Who reads the current chapter ("Leído por Tux"); empty when the catalogue does not say.
    Q_PROPERTY(QString currentChapterReaders READ currentChapterReaders NOTIFY currentIndexChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Milliseconds, as doubles: QML has no 64-bit integer type. Announced when its whole second
    // changes (at a higher speed, more often than once a second) and on every jump, but not while the
    // window is hidden or minimised: what shows it shows whole seconds. The texts below with it.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    // The position again, announced also as often as it moves a seek bar of `seekBarWidth` pixels by
    // one pixel; 0 pixels (no seek bar shown) adds nothing to the position's own announcements.
    Q_PROPERTY(double seekBarPosition READ position NOTIFY seekBarPositionChanged)
    Q_PROPERTY(int seekBarWidth READ seekBarWidth WRITE setSeekBarWidth NOTIFY seekBarWidthChanged)
    // -1 while unknown.
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    // "1,25×".
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
    // Whether the book's loudness is levelled; set here, it is kept for the book.
    Q_PROPERTY(bool levelVolume READ levelVolume WRITE setLevelVolume NOTIFY levelVolumeChanged)
    // The position in the whole book, in milliseconds.
    Q_PROPERTY(qint64 bookPosition READ bookPosition NOTIFY positionChanged)
    // The whole book's length in milliseconds; -1 while a chapter's length is unknown.
    Q_PROPERTY(qint64 bookDuration READ bookDuration NOTIFY bookProgressChanged)
    // The position in the whole book and its length ("1:02:03 de 5:10:00"); empty while unknown.
    Q_PROPERTY(QString bookPositionText READ bookPositionText NOTIFY positionChanged)
    // The time left of the book at the current speed ("Quedan 3 h 12 min"); empty while unknown.
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY positionChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool sleepTimerActive READ sleepTimerActive NOTIFY sleepTimerChanged)
    Q_PROPERTY(bool sleepTimerAtChapterEnd READ sleepTimerAtChapterEnd NOTIFY sleepTimerChanged)
    // Seconds left before playback pauses; -1 when no sleep timer runs (or the chapter's length is
    // not known yet).
    Q_PROPERTY(int sleepTimerRemaining READ sleepTimerRemaining NOTIFY sleepTimerChanged)
    // The seconds left as a countdown ("14:59"); empty with no countdown.
    Q_PROPERTY(QString sleepTimerText READ sleepTimerText NOTIFY sleepTimerChanged)
    // The last timer chosen, kept for the next runs: minutes, or -1 for the chapter's end; 0 before
    // any choice.
    Q_PROPERTY(int sleepTimerChoice READ sleepTimerChoice NOTIFY sleepTimerChoiceChanged)
    // A play asked for is under way: the chapter loads or the stream fills, nothing is heard yet.
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)

public:
    // The sleep timer reads `clock` and refreshes every `tick`.
    Player(AudioPlayerService& playback, Preferences& preferences, Notices& notices, Listening& listening,
           Clock clock = {}, std::chrono::milliseconds tick = std::chrono::milliseconds(250),
           QObject* parent = nullptr);

    static Player* create(QQmlEngine* engine, QJSEngine*);

    // Announces the position only while `window` is shown (see position).
    void followWindow(QWindow* window);

    bool hasBook() const;
    Book currentBook() const;
    ChapterListModel* chapters() { return &m_chapters; }
    int currentIndex() const;
    int currentFileIndex() const;
    int listenedChapters() const;
    QString currentChapterTitle() const;
    QString currentChapterReaders() const;
    bool playing() const;
    bool buffering() const { return m_buffering; }
    qint64 position() const;
    qint64 duration() const;
    double speed() const;
    QString speedText() const;
    bool levelVolume() const;
    void setLevelVolume(bool level);
    qint64 bookPosition() const;
    qint64 bookDuration() const;
    QString bookPositionText() const;
    QString timeLeftText() const;
    int seekBarWidth() const { return m_seekBarWidth; }
    void setSeekBarWidth(int width);
    bool expanded() const { return m_expanded; }
    bool sleepTimerActive() const { return m_sleepTimer.running(); }
    bool sleepTimerAtChapterEnd() const { return m_sleepTimer.untilChapterEnd(); }
    int sleepTimerRemaining() const { return m_sleepTimer.remainingSeconds(); }
    QString sleepTimerText() const;
    int sleepTimerChoice() const { return m_sleepTimerChoice; }

    // Loads `chapters` of `book` and plays. A chosen chapter starts at `startPosition` (else from its
    // beginning); without one the book resumes at its saved chapter and position, or starts at the
    // first chapter when nothing is saved or the book was finished (which then counts as not started
    // again).
    QCoro::Task<> playBook(AudiobookPtr book, ChapterList chapters,
                           std::optional<int> startChapter = std::nullopt,
                           std::optional<std::chrono::milliseconds> startPosition = std::nullopt);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // Pauses while playing, plays otherwise; while buffering it does nothing, since the play asked
    // for is already on its way (a second press on a stream that has not sounded yet is most often
    // the same request again, not a wish to stop).
    Q_INVOKABLE void togglePlayPause();
    // The toggle of the desktop's controls (media keys, the tray), which are not pressed twice by
    // mistake: a play still loading counts as playing, so it pauses.
    void pauseOrPlay();
    // Playing, or a play on its way.
    bool playingOrLoading() const { return playing() || m_buffering; }
    Q_INVOKABLE void playChapter(int index);
    Q_INVOKABLE void playPrevious();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void seek(qint64 positionMs);
    Q_INVOKABLE void seekRelative(int seconds);
    // Back and ahead by the amounts chosen in the settings.
    Q_INVOKABLE void skipBack();
    Q_INVOKABLE void skipForward();
    // Kept within 0.5..3.0 on steps of 0.05, and remembered for the current book.
    Q_INVOKABLE void setSpeed(double speed);
    // The next speed of the quick cycle 0.75, 1.0, 1.25, 1.5, 1.75, 2.0 (after 2.0, or from a speed
    // off the cycle past its end, back to 0.75).
    Q_INVOKABLE void cycleSpeed();
    Q_INVOKABLE void setVolume(double volume);

    Q_INVOKABLE void setExpanded();
    // Starts the countdown of `minutes` (restarting a running timer), or clears it for 0 or less. A
    // choice is remembered.
    Q_INVOKABLE void setSleepTimer(int minutes);
    // Pauses at the end of the current chapter, fading out over its last seconds. Remembered.
    Q_INVOKABLE void setSleepTimerAtChapterEnd();
    // Five more minutes on a running timer.
    Q_INVOKABLE void extendSleepTimer();

    // Cancels the countdown.
    void dispose();

signals:
    void currentBookChanged();
    void currentIndexChanged();
    void listenedChaptersChanged();
    void playingChanged();
    void positionChanged();
    void seekBarPositionChanged();
    void seekBarWidthChanged();
    void durationChanged();
    void speedChanged();
    void levelVolumeChanged();
    void bookProgressChanged();
    void expandedChanged();
    void sleepTimerChanged();
    void sleepTimerChoiceChanged();
    void bufferingChanged();

private:
    // Takes the service's position update; announces what it changes of what shows.
    void followPosition();
    void announcePosition();
    // Asks the service for the position as often as what shows it can change.
    void updatePositionStep();
    // Awaits `operation`, a play, with `buffering` set until it has started playing or failed, or a
    // pause or a later play took over.
    QCoro::Task<> whileBuffering(QCoro::Task<> operation);
    void setBuffering(bool buffering);
    // Runs a transport operation; its failure becomes a notice that offers `retry`.
    void run(QCoro::Task<> operation, std::function<void()> retry);
    void rememberSleepTimerChoice(int choice);
    std::optional<std::chrono::milliseconds> leftInChapter() const;
    std::optional<qint64> leftInBookMs() const;

    AudioPlayerService& m_playback;
    Preferences& m_preferences;
    Notices& m_notices;
    Listening& m_listening;
    ChapterListModel m_chapters;
    BookLengths m_lengths;
    bool m_expanded = false;
    bool m_windowShown = true;
    int m_seekBarWidth = 0;
    // The position last seen, last announced, and last announced to the seek bar, in milliseconds.
    qint64 m_lastPosition = 0;
    qint64 m_announcedPosition = 0;
    qint64 m_seekBarPosition = 0;
    SleepTimer m_sleepTimer;
    int m_sleepTimerChoice = 0;
    bool m_buffering = false;
    // Counts plays and pauses, so that only the latest play clears `buffering`.
    quint64 m_playRequests = 0;
};
