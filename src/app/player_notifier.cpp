#include "app/player_notifier.h"

#include "services/audio_service.h"
#include "records/failure.h"

PlayerNotifier::PlayerNotifier(AudioPlayerService& service, Preferences& preferences,
                               std::chrono::milliseconds tick)
    : m_service(service)
    , m_preferences(preferences)
{
    m_sleepTimer.setInterval(tick);
    connect(&m_sleepTimer, &QTimer::timeout, this, &PlayerNotifier::countDown);
}

QCoro::Task<> PlayerNotifier::playBook(AudiobookPtr book, ChapterList chapters,
                                       std::optional<int> startChapter)
{
    if (!book)
        throw Failure(QStringLiteral("No hay ningún libro que reproducir"));
    qint64 chapterIndex = startChapter.value_or(0);
    std::optional<AudioPlayerService::Position> startPosition;
    if (!startChapter) {
        const std::optional<PlaybackProgress> saved = co_await m_service.loadSavedProgress(book->id);
        if (saved) {
            chapterIndex = saved->chapterIndex;
            startPosition = std::chrono::milliseconds(saved->positionMs);
        }
    }
    co_await m_service.loadBook(book, std::move(chapters), chapterIndex, startPosition);
    m_service.setVolume(_loadEffectiveVolume());
    co_await m_service.play();
}

QCoro::QmlTask PlayerNotifier::playBook(const Book& book, ChapterListModel* chapters, int startChapter)
{
    return playBook(book.record(), chapters ? chapters->chapters() : ChapterList(),
                    startChapter >= 0 ? std::optional<int>(startChapter) : std::nullopt);
}

void PlayerNotifier::setExpanded()
{
    setState(m_state.copyWith(true));
}

void PlayerNotifier::setSleepTimer(int minutes)
{
    m_sleepTimer.stop();
    if (minutes > 0) {
        setState(m_state.copyWith(std::nullopt, minutes, std::chrono::minutes(minutes)));
        m_sleepTimer.start();
    } else {
        setState(m_state.copyWith(std::nullopt, 0, std::nullopt, true));
    }
}

void PlayerNotifier::countDown()
{
    const std::optional<std::chrono::seconds> remaining = m_state.sleepTimerRemaining();
    if (remaining && remaining->count() > 1) {
        setState(m_state.copyWith(std::nullopt, std::nullopt, *remaining - std::chrono::seconds(1)));
        return;
    }
    m_sleepTimer.stop();
    m_service.pause();
    setState(m_state.copyWith(std::nullopt, 0, std::nullopt, true));
}

double PlayerNotifier::_loadEffectiveVolume() const
{
    return playback::storedEffectiveVolume(m_preferences);
}

void PlayerNotifier::dispose()
{
    m_sleepTimer.stop();
}

void PlayerNotifier::setState(PlayerState state)
{
    m_state = std::move(state);
    emit stateChanged();
}
