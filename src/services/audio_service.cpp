#include "services/audio_service.h"

#include "records/failure.h"
#include "services/logging.h"
#include "services/preferences.h"
#include "services/record_store.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace playback {

double boostedVolume(double volume, bool boost)
{
    return std::clamp(boost ? volume * boostFactor : volume, 0.0, maxVolume);
}

double storedEffectiveVolume(const Preferences& preferences)
{
    return boostedVolume(preferences.getDouble(QString::fromLatin1(volumeKey)).value_or(1.0),
                         preferences.getBool(QString::fromLatin1(volumeBoostKey)).value_or(false));
}

QUrl sourceAddress(const QString& path)
{
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\"));
    const bool fileUri = path.startsWith(QLatin1String("file://"));
    const bool local = fileUri || path.startsWith(QLatin1Char('/')) || drivePath.match(path).hasMatch();
    if (local && !fileUri)
        return QUrl::fromLocalFile(path);
    return QUrl(path);
}

} // namespace playback

AudioPlayerService::AudioPlayerService(std::unique_ptr<AudioEngine> engine, Preferences& preferences,
                                       RecordStore& records, std::chrono::milliseconds saveInterval)
    : m_player(std::move(engine))
    , m_preferences(preferences)
    , m_records(records)
    , m_currentVolume(playback::storedEffectiveVolume(preferences))
{
    m_progressTimer.setInterval(saveInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &AudioPlayerService::saveProgress);
    connect(m_player.get(), &AudioEngine::playingChanged, this, &AudioPlayerService::playingChanged);
    // A pause, from wherever it comes, keeps the position it stopped at.
    connect(m_player.get(), &AudioEngine::playingChanged, this, [this] {
        if (!m_player->playing() && !m_disposed)
            saveProgress();
    });
    connect(m_player.get(), &AudioEngine::positionChanged, this, &AudioPlayerService::positionChanged);
    connect(m_player.get(), &AudioEngine::durationChanged, this, &AudioPlayerService::durationChanged);
    connect(m_player.get(), &AudioEngine::speedChanged, this, &AudioPlayerService::speedChanged);
    // Queued, so the engine has finished its own event first.
    connect(m_player.get(), &AudioEngine::completed, this, &AudioPlayerService::advance,
            Qt::QueuedConnection);
    connect(m_player.get(), &AudioEngine::failed, this, &AudioPlayerService::sourceFailed,
            Qt::QueuedConnection);
    m_player->setVolume(m_currentVolume);
}

AudioPlayerService::~AudioPlayerService() = default;

void AudioPlayerService::advance()
{
    if (m_disposed)
        return;
    // The end of the last chapter is the end of the book: playback stops there, so the desktop may
    // suspend and the controls offer to play again.
    if (m_currentIndex >= m_chapters.size() - 1) {
        m_player->pause();
        return;
    }
    auto watch = [](QPointer<AudioPlayerService> self, QCoro::Task<> advancing) -> QCoro::Task<> {
        try {
            co_await std::move(advancing);
        } catch (const Failure& failure) {
            if (self)
                emit self->playbackFailed(failure);
        }
    };
    watch(this, playNext());
}

void AudioPlayerService::sourceFailed(const QString& detail, Position reached)
{
    if (m_disposed || !m_chapterLoaded)
        return;
    qCWarning(lcPlayback).noquote() << "source failed at" << reached.count() / 1000 << "ms:" << detail;
    // From here on the engine's position is not the chapter's: keep the one reached.
    m_chapterLoaded = false;
    m_resumeAt = reached;
    store(reached);
    reloadOrReport(detail);
}

void AudioPlayerService::reloadOrReport(const QString& detail)
{
    if (m_reloads < reloadAttempts) {
        ++m_reloads;
        reload(m_loadGeneration);
        return;
    }
    m_reloads = 0;
    m_player->pause();
    emit playbackFailed(Failure(Failure::Kind::Playback,
                                QStringLiteral("Se interrumpió la reproducción. Comprueba tu conexión."),
                                detail));
}

QCoro::Task<> AudioPlayerService::reload(quint64 generation)
{
    QPointer<AudioPlayerService> self(this);
    try {
        co_await play();
    } catch (const Failure& failure) {
        // A load that fails counts as another failure of the source, unless the user moved on.
        if (self && generation + 1 == m_loadGeneration && m_resumeAt)
            reloadOrReport(failure.detail());
    }
}

QCoro::Task<> AudioPlayerService::loadBook(AudiobookPtr book, ChapterList chapters, qint64 startIndex,
                                           std::optional<Position> startPosition)
{
    // Until a chapter of the new book is in the engine, the engine's position belongs to something
    // else: no save may pair it with this book.
    m_progressTimer.stop();
    m_chapterLoaded = false;
    m_currentBook = std::move(book);
    m_chapters = std::move(chapters);
    emit currentBookChanged();
    setCurrentIndex(std::max<qint64>(0, std::min<qint64>(startIndex, m_chapters.size() - 1)));
    if (m_chapters.isEmpty())
        co_return;
    co_await loadChapter(m_currentIndex, startPosition);
}

QCoro::Task<> AudioPlayerService::loadChapter(qint64 index, std::optional<Position> startPosition)
{
    if (index < 0 || index >= m_chapters.size())
        co_return;
    const quint64 generation = ++m_loadGeneration;
    // A load elsewhere than where a failed source stopped starts afresh.
    if (!m_resumeAt || index != m_currentIndex || startPosition != m_resumeAt) {
        m_resumeAt.reset();
        m_reloads = 0;
    }
    m_chapterLoaded = false;
    setCurrentIndex(index);
    const Chapter& chapter = m_chapters.at(index);
    const QUrl address = playback::sourceAddress(chapter.localPath.value_or(chapter.audioUrl));

    co_await m_player->setSource(address);
    if (generation != m_loadGeneration)
        co_return; // a later load took over

    m_chapterLoaded = true;
    m_resumeAt.reset();
    m_player->setVolume(m_currentVolume);
    if (startPosition)
        m_player->seek(*startPosition);
    saveProgress();
    // The saver runs from the first chapter of the book that loaded; it keeps running through pauses,
    // the end of the book and later chapter loads.
    if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

QCoro::Task<> AudioPlayerService::playNext()
{
    if (m_currentIndex < m_chapters.size() - 1) {
        co_await loadChapter(m_currentIndex + 1);
        co_await play();
    }
}

QCoro::Task<> AudioPlayerService::play()
{
    // A chapter that failed to load, or whose source failed, is loaded again first.
    if (!m_chapterLoaded && m_currentBook && !m_chapters.isEmpty())
        co_await loadChapter(m_currentIndex, m_resumeAt);
    co_await m_player->play();
}

QCoro::Task<> AudioPlayerService::togglePlayPause()
{
    if (m_player->playing())
        pause();
    else
        co_await play();
}

QCoro::Task<> AudioPlayerService::playChapter(int index)
{
    co_await loadChapter(index);
    co_await play();
}

QCoro::Task<> AudioPlayerService::playPrevious()
{
    if (m_player->position() > std::chrono::seconds(3)) {
        m_player->seek(Position(0));
        co_return;
    }
    if (m_currentIndex > 0) {
        co_await loadChapter(m_currentIndex - 1);
        co_await play();
    }
}

void AudioPlayerService::pause()
{
    m_player->pause();
}

void AudioPlayerService::seek(Position position)
{
    m_player->seek(position);
}

void AudioPlayerService::seekRelative(int seconds)
{
    const Position target = m_player->position() + std::chrono::seconds(seconds);
    m_player->seek(std::max(target, Position(0)));
}

void AudioPlayerService::setSpeed(double speed)
{
    m_player->setSpeed(speed);
}

void AudioPlayerService::setVolume(double volume)
{
    m_currentVolume = std::clamp(volume, 0.0, playback::maxVolume);
    m_player->setVolume(m_currentVolume);
}

QCoro::Task<std::optional<PlaybackProgress>> AudioPlayerService::loadSavedProgress(QString bookId) const
{
    const std::optional<QString> text = co_await m_records.progress(bookId);
    if (!text)
        co_return std::nullopt;
    co_return PlaybackProgress::fromJsonText(*text);
}

namespace {

// Not waited for: the database thread writes it after every job queued before, and before it closes.
// A write that fails loses this save only.
QCoro::Task<> write(RecordStore& records, QString bookId, QString json)
{
    try {
        co_await records.saveProgress(std::move(bookId), std::move(json));
    } catch (const Failure& failure) {
        // Cancelled: the database closed after taking the write, which it still carries out.
        if (failure.kind() != Failure::Kind::Cancelled)
            qCWarning(lcPlayback).noquote() << "could not save the position:" << failure.detail();
    }
}

} // namespace

void AudioPlayerService::saveProgress()
{
    if (m_chapterLoaded)
        store(m_player->position());
}

void AudioPlayerService::store(Position position)
{
    if (!m_currentBook)
        return;
    PlaybackProgress progress;
    progress.bookId = m_currentBook->id;
    progress.chapterIndex = m_currentIndex;
    progress.positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
    auto saving = std::make_tuple(progress.bookId, progress.chapterIndex, progress.positionMs);
    if (m_lastSaved == saving)
        return;
    m_lastSaved = std::move(saving);
    progress.updatedAt = QDateTime::currentDateTime();
    write(m_records, progress.bookId, progress.toJsonText());
}

void AudioPlayerService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_progressTimer.stop();
    saveProgress();
    m_player->release();
}

std::optional<Chapter> AudioPlayerService::currentChapter() const
{
    if (m_chapters.isEmpty())
        return std::nullopt;
    return m_chapters.at(m_currentIndex);
}

QString AudioPlayerService::currentChapterTitle() const
{
    const std::optional<Chapter> chapter = currentChapter();
    return chapter ? chapter->title : QString();
}

bool AudioPlayerService::playing() const
{
    return m_player->playing();
}

AudioPlayerService::Position AudioPlayerService::position() const
{
    if (!m_chapterLoaded && m_resumeAt)
        return *m_resumeAt;
    return m_player->position();
}

qint64 AudioPlayerService::positionMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(position()).count();
}

qint64 AudioPlayerService::durationMs() const
{
    const std::optional<Position> duration = m_player->duration();
    return duration ? std::chrono::duration_cast<std::chrono::milliseconds>(*duration).count() : -1;
}

double AudioPlayerService::speed() const
{
    return m_player->speed();
}

void AudioPlayerService::setCurrentIndex(qint64 index)
{
    m_currentIndex = index;
    emit currentIndexChanged();
}
