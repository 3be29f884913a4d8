#include "app/player.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "records/failure.h"
#include "services/audio_service.h"

Player::Player(AudioPlayerService& playback, Preferences& preferences, Notices& notices,
               std::chrono::milliseconds tick, QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_preferences(preferences)
    , m_notices(notices)
{
    m_sleepTimer.setInterval(tick);
    connect(&m_sleepTimer, &QTimer::timeout, this, &Player::countDown);
    connect(&m_playback, &AudioPlayerService::currentBookChanged, this, [this] {
        m_chapters.setChapters(m_playback.chapters());
        emit currentBookChanged();
    });
    connect(&m_playback, &AudioPlayerService::currentIndexChanged, this, &Player::currentIndexChanged);
    connect(&m_playback, &AudioPlayerService::playingChanged, this, &Player::playingChanged);
    connect(&m_playback, &AudioPlayerService::positionChanged, this, &Player::positionChanged);
    connect(&m_playback, &AudioPlayerService::durationChanged, this, &Player::durationChanged);
    connect(&m_playback, &AudioPlayerService::speedChanged, this, &Player::speedChanged);
    connect(&m_playback, &AudioPlayerService::playbackFailed, this, [this](const Failure& failure) {
        emit playingChanged();
        m_notices.report(failure, [this] { play(); });
    });
}

Player* Player::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).player();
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

QString Player::currentChapterTitle() const
{
    return m_playback.currentChapterTitle();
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

QCoro::Task<> Player::playBook(AudiobookPtr book, ChapterList chapters, std::optional<int> startChapter)
{
    if (!book)
        throw Failure(Failure::Kind::NotFound, QStringLiteral("No hay ningún libro que reproducir."));
    qint64 chapterIndex = startChapter.value_or(0);
    std::optional<AudioPlayerService::Position> startPosition;
    if (!startChapter) {
        const std::optional<PlaybackProgress> saved = co_await m_playback.loadSavedProgress(book->id);
        if (saved) {
            chapterIndex = saved->chapterIndex;
            startPosition = std::chrono::milliseconds(saved->positionMs);
        }
    }
    co_await m_playback.loadBook(book, std::move(chapters), chapterIndex, startPosition);
    m_playback.setVolume(playback::storedEffectiveVolume(m_preferences));
    co_await m_playback.play();
}

void Player::run(QCoro::Task<> operation, std::function<void()> retry)
{
    reportFailures(std::move(operation), m_notices, std::move(retry));
}

void Player::play()
{
    run(m_playback.play(), [this] { play(); });
}

void Player::pause()
{
    m_playback.pause();
}

void Player::togglePlayPause()
{
    if (playing())
        pause();
    else
        play();
}

void Player::playChapter(int index)
{
    run(m_playback.playChapter(index), [this, index] { playChapter(index); });
}

void Player::playPrevious()
{
    run(m_playback.playPrevious(), [this] { play(); });
}

void Player::playNext()
{
    run(m_playback.playNext(), [this] { play(); });
}

void Player::seek(qint64 positionMs)
{
    m_playback.seek(std::chrono::milliseconds(positionMs));
}

void Player::seekRelative(int seconds)
{
    m_playback.seekRelative(seconds);
}

void Player::setSpeed(double speed)
{
    m_playback.setSpeed(speed);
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
    m_sleepTimer.stop();
    if (minutes > 0) {
        setSleepTimerState(minutes, minutes * 60);
        m_sleepTimer.start();
    } else {
        setSleepTimerState(0, -1);
    }
}

void Player::countDown()
{
    if (m_sleepTimerRemaining > 1) {
        setSleepTimerState(m_sleepTimerMinutes, m_sleepTimerRemaining - 1);
        return;
    }
    m_sleepTimer.stop();
    m_playback.pause();
    setSleepTimerState(0, -1);
}

void Player::setSleepTimerState(int minutes, int remaining)
{
    m_sleepTimerMinutes = minutes;
    m_sleepTimerRemaining = remaining;
    emit sleepTimerChanged();
}

void Player::dispose()
{
    m_sleepTimer.stop();
}
