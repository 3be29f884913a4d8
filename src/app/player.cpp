// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/player.h"

#include "app/app_root.h"
#include "app/format.h"
#include "app/listening.h"
#include "app/notices.h"
#include "app/reader_names.h"
#include "records/book_position.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/preferences.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>
#include <array>
#include <exception>

namespace {

constexpr std::array quickSpeeds{0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
constexpr std::chrono::minutes sleepTimerExtension{5};
// About as often as libmpv reports the position itself.
constexpr std::chrono::milliseconds minimumPositionStep{80};

} // namespace

QList<int> playback::skipChoices()
{
    return {10, 15, 30, 60};
}

int playback::storedSkipSeconds(const Preferences& preferences, const char* key)
{
    const int stored = int(preferences.getDouble(QString::fromLatin1(key)).value_or(0));
    return skipChoices().contains(stored) ? stored : defaultSkipSeconds;
}

Player::Player(AudioPlayerService& playback, Preferences& preferences, Notices& notices, Listening& listening,
               Clock clock, std::chrono::milliseconds tick, QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_preferences(preferences)
    , m_notices(notices)
    , m_listening(listening)
    , m_sleepTimer(std::move(clock), tick)
    , m_sleepTimerChoice(
          int(preferences.getDouble(QString::fromLatin1(playback::sleepTimerChoiceKey)).value_or(0)))
{
    connect(&m_playback, &AudioPlayerService::currentBookChanged, this, [this] {
        m_chapters.setChapters(m_playback.chapters());
        m_lengths = BookLengths(m_playback.chapters());
        emit currentBookChanged();
        emit bookProgressChanged();
        announcePosition();
    });
    connect(&m_playback, &AudioPlayerService::chaptersChanged, this, [this] {
        m_chapters.setChapters(m_playback.chapters());
        m_lengths = BookLengths(m_playback.chapters());
        emit bookProgressChanged();
        announcePosition();
    });
    connect(&m_playback, &AudioPlayerService::currentIndexChanged, this, &Player::currentIndexChanged);
    connect(&m_playback, &AudioPlayerService::currentIndexChanged, this, &Player::listenedChaptersChanged);
    connect(&m_listening, &Listening::statusChanged, this, [this](const QString& bookId) {
        if (m_playback.currentBook() && m_playback.currentBook()->id == bookId)
            emit listenedChaptersChanged();
    });
    connect(&m_playback, &AudioPlayerService::currentIndexChanged, this, [this] {
        emit bookProgressChanged();
        announcePosition();
    });
    connect(&m_playback, &AudioPlayerService::playingChanged, this, &Player::playingChanged);
    connect(&m_playback, &AudioPlayerService::positionChanged, this, &Player::followPosition);
    connect(&m_playback, &AudioPlayerService::durationChanged, this, &Player::durationChanged);
    connect(&m_playback, &AudioPlayerService::durationChanged, this, &Player::updatePositionStep);
    connect(&m_playback, &AudioPlayerService::speedChanged, this, &Player::speedChanged);
    connect(&m_playback, &AudioPlayerService::levelVolumeChanged, this, &Player::levelVolumeChanged);
    // The time left is counted at the speed.
    connect(&m_playback, &AudioPlayerService::speedChanged, this, &Player::announcePosition);
    connect(&m_playback, &AudioPlayerService::playbackFailed, this, [this](const Failure& failure) {
        emit playingChanged();
        m_notices.report(failure, [this] { play(); });
    });

    connect(&m_sleepTimer, &SleepTimer::fadeChanged, &m_playback, &AudioPlayerService::setFade);
    // The pause comes before the timer stops and the volume comes back.
    connect(&m_sleepTimer, &SleepTimer::expired, &m_playback, &AudioPlayerService::pause);
    connect(&m_sleepTimer, &SleepTimer::changed, this, [this] {
        m_playback.setStopAtChapterEnd(m_sleepTimer.untilChapterEnd());
        emit sleepTimerChanged();
    });
    connect(&m_playback, &AudioPlayerService::stoppedAtChapterEnd, &m_sleepTimer, &SleepTimer::stop);
}

Player* Player::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).player();
}

void Player::followWindow(QWindow* window)
{
    auto follow = [this, window] {
        const bool shown =
            window->visibility() != QWindow::Hidden && window->visibility() != QWindow::Minimized;
        if (shown == m_windowShown)
            return;
        m_windowShown = shown;
        updatePositionStep();
        if (shown)
            announcePosition();
    };
    connect(window, &QWindow::visibilityChanged, this, follow);
    follow();
}

void Player::setSeekBarWidth(int width)
{
    width = std::max(width, 0);
    if (width == m_seekBarWidth)
        return;
    m_seekBarWidth = width;
    updatePositionStep();
    emit seekBarWidthChanged();
}

void Player::updatePositionStep()
{
    // The texts show whole seconds; a seek bar moves a pixel each length / width.
    std::chrono::milliseconds step(1000);
    const qint64 length = duration();
    if (m_windowShown && m_seekBarWidth > 0 && length > 0)
        step = std::clamp(std::chrono::milliseconds(length / m_seekBarWidth), minimumPositionStep, step);
    m_playback.setPositionStep(step);
}

void Player::followPosition()
{
    const qint64 now = position();
    // The engine reports many times a second while playing: a step back, a step of more than a
    // second, or any move while paused is a jump, shown at once (and seen by MPRIS as a seek).
    const bool jump = !playing() || now < m_lastPosition || now - m_lastPosition > 1000;
    m_lastPosition = now;
    if (jump || (m_windowShown && now / 1000 != m_announcedPosition / 1000)) {
        announcePosition();
        return;
    }
    const qint64 length = duration();
    if (m_windowShown && m_seekBarWidth > 0 && length > 0 &&
        std::abs(now - m_seekBarPosition) * m_seekBarWidth >= length) {
        m_seekBarPosition = now;
        emit seekBarPositionChanged();
    }
}

void Player::announcePosition()
{
    m_lastPosition = m_announcedPosition = m_seekBarPosition = position();
    emit positionChanged();
    emit seekBarPositionChanged();
}

bool Player::hasBook() const
{
    return m_playback.hasBook();
}

Book Player::currentBook() const
{
    return Book(m_playback.currentBook());
}

int Player::currentIndex() const
{
    return m_playback.currentIndex();
}

int Player::currentFileIndex() const
{
    return m_playback.currentFile();
}

int Player::listenedChapters() const
{
    if (!m_playback.currentBook())
        return 0;
    if (m_listening.finished(m_playback.currentBook()->id))
        return int(m_playback.chapters().size());
    return m_playback.currentIndex();
}

QString Player::currentChapterTitle() const
{
    return m_playback.currentChapterTitle();
}

QString Player::currentChapterReaders() const
{
    const std::optional<Chapter> chapter = m_playback.currentChapter();
    return chapter ? chapterReadersText(chapter->readers) : QString();
}

bool Player::playing() const
{
    return m_playback.playing();
}

qint64 Player::position() const
{
    return m_playback.positionMs();
}

qint64 Player::duration() const
{
    return m_playback.durationMs();
}

double Player::speed() const
{
    return m_playback.speed();
}

QString Player::speedText() const
{
    return formatSpeed(speed());
}

bool Player::levelVolume() const
{
    return m_playback.levelVolume();
}

void Player::setLevelVolume(bool level)
{
    m_playback.setLevelVolume(level);
}

qint64 Player::bookPosition() const
{
    return m_lengths.at(m_playback.currentIndex(), position()).elapsedMs;
}

qint64 Player::bookDuration() const
{
    return m_lengths.at(m_playback.currentIndex(), 0).totalMs.value_or(-1);
}

std::optional<qint64> Player::leftInBookMs() const
{
    const BookPosition at = m_lengths.at(m_playback.currentIndex(), position());
    if (!at.totalMs || speed() <= 0)
        return std::nullopt;
    return qint64(double(std::max<qint64>(*at.totalMs - at.elapsedMs, 0)) / speed());
}

QString Player::bookPositionText() const
{
    const qint64 total = bookDuration();
    if (total < 0)
        return QString();
    return QCoreApplication::translate("Player", "%1 de %2")
        .arg(formatClockDuration(bookPosition() / 1000), formatClockDuration(total / 1000));
}

QString Player::timeLeftText() const
{
    const std::optional<qint64> left = leftInBookMs();
    return left ? formatTimeLeft(*left) : QString();
}

QString Player::sleepTimerText() const
{
    const int remaining = m_sleepTimer.remainingSeconds();
    return remaining >= 0 ? formatCountdown(remaining) : QString();
}

QCoro::Task<> Player::playBook(AudiobookPtr book, ChapterList chapters, std::optional<int> startChapter,
                               std::optional<std::chrono::milliseconds> startPosition)
{
    if (!book)
        throw Failure(Failure::Kind::NotFound,
                      QCoreApplication::translate("Player", "No hay ningún libro que reproducir."));
    qint64 chapterIndex = startChapter.value_or(0);
    if (!startChapter && m_listening.finished(book->id)) {
        m_listening.forget(book);
    } else if (!startChapter) {
        const std::optional<PlaybackProgress> saved = co_await m_playback.loadSavedProgress(book->id);
        if (saved) {
            chapterIndex = saved->chapterIndex;
            startPosition = std::chrono::milliseconds(saved->positionMs);
        }
    }
    m_playback.setVolume(playback::storedEffectiveVolume(m_preferences));
    co_await whileBuffering(
        m_playback.playAfter(m_playback.loadBook(book, std::move(chapters), chapterIndex, startPosition)));
}

void Player::run(QCoro::Task<> operation, std::function<void()> retry)
{
    reportFailures(std::move(operation), m_notices, std::move(retry));
}

QCoro::Task<> Player::whileBuffering(QCoro::Task<> operation)
{
    QPointer<Player> self(this);
    const quint64 request = ++m_playRequests;
    setBuffering(true);
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && request == m_playRequests)
        setBuffering(false);
    if (failure)
        std::rethrow_exception(failure);
}

void Player::setBuffering(bool buffering)
{
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    emit bufferingChanged();
}

void Player::play()
{
    run(whileBuffering(m_playback.play()), [this] { play(); });
}

void Player::pause()
{
    ++m_playRequests;
    setBuffering(false);
    m_playback.pause();
}

void Player::togglePlayPause()
{
    if (m_buffering)
        return;
    if (playing())
        pause();
    else
        play();
}

void Player::pauseOrPlay()
{
    if (playingOrLoading())
        pause();
    else
        play();
}

void Player::playChapter(int index)
{
    run(whileBuffering(m_playback.playChapter(index)), [this, index] { playChapter(index); });
}

void Player::playPrevious()
{
    run(whileBuffering(m_playback.playPrevious()), [this] { play(); });
}

void Player::playNext()
{
    run(whileBuffering(m_playback.playNext()), [this] { play(); });
}

void Player::seek(qint64 positionMs)
{
    m_playback.seek(std::chrono::milliseconds(positionMs));
}

void Player::seekRelative(int seconds)
{
    m_playback.seekRelative(seconds);
}

void Player::skipBack()
{
    seekRelative(-playback::storedSkipSeconds(m_preferences, playback::skipBackKey));
}

void Player::skipForward()
{
    seekRelative(playback::storedSkipSeconds(m_preferences, playback::skipForwardKey));
}

void Player::setSpeed(double speed)
{
    m_playback.setSpeed(speed);
}

void Player::cycleSpeed()
{
    const double current = speed();
    const auto next = std::find_if(quickSpeeds.begin(), quickSpeeds.end(),
                                   [current](double quick) { return quick > current + 1e-9; });
    setSpeed(next == quickSpeeds.end() ? quickSpeeds.front() : *next);
}

void Player::setVolume(double volume)
{
    m_playback.setVolume(volume);
}

void Player::setExpanded()
{
    if (m_expanded)
        return;
    m_expanded = true;
    emit expandedChanged();
}

void Player::setSleepTimer(int minutes)
{
    if (minutes <= 0) {
        m_sleepTimer.stop();
        return;
    }
    m_sleepTimer.start(std::chrono::minutes(minutes));
    rememberSleepTimerChoice(minutes);
}

void Player::setSleepTimerAtChapterEnd()
{
    m_sleepTimer.startUntilChapterEnd([this] { return leftInChapter(); });
    rememberSleepTimerChoice(playback::sleepTimerAtChapterEnd);
}

void Player::extendSleepTimer()
{
    m_sleepTimer.extend(sleepTimerExtension);
}

std::optional<std::chrono::milliseconds> Player::leftInChapter() const
{
    const qint64 length = duration();
    if (length < 0 || speed() <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(qint64(double(std::max<qint64>(length - position(), 0)) / speed()));
}

void Player::rememberSleepTimerChoice(int choice)
{
    if (choice == m_sleepTimerChoice)
        return;
    m_sleepTimerChoice = choice;
    emit sleepTimerChoiceChanged();
    try {
        m_preferences.setDouble(QString::fromLatin1(playback::sleepTimerChoiceKey), choice);
    } catch (const Failure& failure) {
        m_notices.report(failure);
    }
}

void Player::dispose()
{
    m_sleepTimer.stop();
}
