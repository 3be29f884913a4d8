// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/audio_service.h"

#include "records/failure.h"
#include "services/background.h"
#include "services/cue_sheet.h"
#include "services/http_client.h"
#include "services/logging.h"
#include "services/preferences.h"
#include "services/record_store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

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

double validSpeed(double speed)
{
    if (!std::isfinite(speed))
        return 1.0;
    return std::clamp(std::round(speed * 20.0) / 20.0, minSpeed, maxSpeed);
}

double storedDefaultSpeed(const Preferences& preferences)
{
    return validSpeed(preferences.getDouble(QString::fromLatin1(defaultSpeedKey)).value_or(1.0));
}

std::chrono::seconds rewindAfter(std::chrono::milliseconds pause)
{
    using namespace std::chrono_literals;
    if (pause < 3s)
        return 0s;
    if (pause < 2min)
        return 2s;
    if (pause < 1h)
        return 10s;
    return 30s;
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
                                       RecordStore& records, std::chrono::milliseconds saveInterval,
                                       Clock clock, ReloadDelays reloadDelays, HttpClient* http)
    : m_player(std::move(engine))
    , m_clock(std::move(clock))
    , m_preferences(preferences)
    , m_records(records)
    , m_http(http)
    , m_currentVolume(playback::storedEffectiveVolume(preferences))
    , m_reloadDelays(reloadDelays)
{
    m_reloadTimer.setSingleShot(true);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { reload(m_loadGeneration); });
    // The engine starts with silence kept.
    if (preferences.getBool(QString::fromLatin1(playback::skipSilenceKey)).value_or(false))
        m_player->setSkipSilence(true);
    if (preferences.getBool(QString::fromLatin1(playback::monoKey)).value_or(false))
        m_player->setMono(true);
    applyLevelVolume(preferences.getBool(QString::fromLatin1(playback::levelVolumeKey)).value_or(false));
    m_progressTimer.setInterval(saveInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &AudioPlayerService::saveProgress);
    connect(m_player.get(), &AudioEngine::playingChanged, this, &AudioPlayerService::playingChanged);
    // A pause, from wherever it comes, keeps the position it stopped at and when.
    connect(m_player.get(), &AudioEngine::playingChanged, this, [this] {
        if (m_player->playing() || m_disposed)
            return;
        saveProgress();
        if (m_chapterLoaded)
            m_pausedAt = m_clock.now();
    });
    connect(m_player.get(), &AudioEngine::positionChanged, this, &AudioPlayerService::positionChanged);
    connect(m_player.get(), &AudioEngine::positionChanged, this, [this] { followPosition(!m_seeking); });
    connect(m_player.get(), &AudioEngine::durationChanged, this, &AudioPlayerService::durationChanged);
    connect(m_player.get(), &AudioEngine::durationChanged, this, &AudioPlayerService::fillDuration);
    connect(m_player.get(), &AudioEngine::speedChanged, this, &AudioPlayerService::speedChanged);
    // Queued, so the engine has finished its own event first.
    connect(m_player.get(), &AudioEngine::completed, this, &AudioPlayerService::advance,
            Qt::QueuedConnection);
    connect(m_player.get(), &AudioEngine::failed, this, &AudioPlayerService::sourceFailed,
            Qt::QueuedConnection);
    // At once: the engine's next position already belongs to the new file.
    connect(m_player.get(), &AudioEngine::advanced, this, &AudioPlayerService::advanced);
    connect(m_player.get(), &AudioEngine::marksChanged, this, &AudioPlayerService::adoptMarks);
    m_player->setVolume(m_currentVolume);
}

AudioPlayerService::~AudioPlayerService() = default;

namespace {

// Not waited for: the database thread writes it after every job queued before, and before it closes.
// A write that fails loses this write only.
QCoro::Task<> keep(QCoro::Task<> writing)
{
    try {
        co_await std::move(writing);
    } catch (const Failure& failure) {
        // Cancelled: the database closed after taking the write, which it still carries out.
        if (failure.kind() != Failure::Kind::Cancelled)
            qCWarning(lcPlayback).noquote() << "could not save a listening record:" << failure.detail();
    }
}

} // namespace

void AudioPlayerService::advance()
{
    if (m_disposed)
        return;
    // The end of the last chapter is the end of the book: it is finished, and playback stops there,
    // so the desktop may suspend and the controls offer to play again.
    const qint64 file = currentFile();
    if (file >= m_files.size() - 1) {
        if (m_currentBook) {
            keep(m_records.setFinished(m_currentBook->id, m_currentBook->toJsonText(), true));
            emit bookFinished(m_currentBook->id);
        }
        m_player->pause();
        if (m_stopAtChapterEnd)
            emit stoppedAtChapterEnd();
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
    // The next file was not prepared (or not in time): it is loaded now.
    const qint64 next = m_inner.indexAt(file + 1, Position(0));
    watch(this, m_stopAtChapterEnd ? pauseAtChapterEnd() : playChapter(int(next)));
}

QCoro::Task<> AudioPlayerService::pauseAtChapterEnd()
{
    m_player->pause();
    emit stoppedAtChapterEnd();
    co_await loadChapter(m_inner.indexAt(currentFile() + 1, Position(0)));
}

void AudioPlayerService::advanced()
{
    if (m_disposed || !m_chapterLoaded || currentFile() >= m_files.size() - 1)
        return;
    m_resumeAt.reset();
    m_reloads = 0;
    m_pausedAt.reset();
    setCurrentIndex(m_inner.indexAt(currentFile() + 1, Position(0)));
    emit durationChanged();
    store(Position(0));
    prepareNext();
}

void AudioPlayerService::prepareNext()
{
    if (!m_chapterLoaded)
        return;
    const qint64 next = currentFile() + 1;
    if (m_stopAtChapterEnd || next >= m_files.size()) {
        m_player->setNextSource({});
        return;
    }
    m_player->setNextSource(playback::sourceAddress(InnerChapters::sourceOf(m_files.at(next))));
}

void AudioPlayerService::adoptMarks()
{
    if (!m_chapterLoaded || m_files.isEmpty())
        return;
    if (m_marks.setRead(InnerChapters::sourceOf(m_files.at(currentFile())), m_player->chapterMarks()))
        followMarks();
}

QCoro::Task<> AudioPlayerService::lookUpMarks(AudiobookPtr book, bool stored)
{
    // Only a file on this computer can have a sheet beside it.
    QHash<QString, QString> sources; // by path
    bool changed = false;
    for (const Chapter& file : std::as_const(m_files)) {
        const QString source = InnerChapters::sourceOf(file);
        const QUrl address = playback::sourceAddress(source);
        if (address.isLocalFile())
            sources.insert(address.toLocalFile(), source);
        else
            changed |= m_marks.setSheet(source, {});
    }
    if (changed)
        followMarks();
    // Named before it is awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<QHash<QString, ChapterMarks>()> read = [paths = sources.keys()] {
        return cue::marksBeside(paths);
    };
    QCoro::Task<QHash<QString, ChapterMarks>> sheets = inBackground(std::move(read));
    try {
        std::optional<QString> text;
        if (stored)
            text = co_await unlessDestroyed(m_lifetime, m_records.marks(book->id));
        if (text && m_currentBook == book) {
            const MarksByFile kept = marksFromJsonText(*text);
            changed = false;
            for (const Chapter& file : std::as_const(m_files))
                if (kept.contains(file.id))
                    changed |= m_marks.setStored(InnerChapters::sourceOf(file), kept.value(file.id));
            // Read back, they need no storing again.
            if (changed)
                rebuildChapters();
        }
    } catch (const Failure& failure) {
        if (failure.kind() == Failure::Kind::Cancelled)
            co_return;
        qCWarning(lcPlayback).noquote() << "could not read the stored chapter marks:" << failure.detail();
    }
    QHash<QString, ChapterMarks> found;
    try {
        found = co_await unlessDestroyed(m_lifetime, std::move(sheets));
    } catch (const Failure&) {
        co_return; // the service is gone
    }
    if (m_disposed || m_currentBook != book)
        co_return;
    changed = false;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        changed |= m_marks.setSheet(sources.value(it.key()), it.value());
    if (changed)
        followMarks();
}

void AudioPlayerService::followMarks()
{
    rebuildChapters();
    if (!m_currentBook)
        return;
    MarksByFile kept;
    for (const Chapter& file : std::as_const(m_files)) {
        const ChapterMarks marks = m_marks.inForce().value(InnerChapters::sourceOf(file));
        if (!marks.isEmpty())
            kept.insert(file.id, marks);
    }
    keep(m_records.saveMarks(m_currentBook->id, marksToJsonText(kept)));
}

void AudioPlayerService::rebuildChapters()
{
    const qint64 file = currentFile();
    const Position at = filePosition();
    m_inner = InnerChapters::of(m_files, m_marks.inForce());
    updatePositionTicks();
    emit chaptersChanged();
    if (m_inner.spans.isEmpty())
        return;
    const qint64 index = std::max<qint64>(m_inner.indexAt(file, at), 0);
    if (index != m_currentIndex) {
        setCurrentIndex(index);
        emit positionChanged();
    }
    emit durationChanged();
}

void AudioPlayerService::followPosition(bool played)
{
    if (!m_chapterLoaded || m_inner.spans.isEmpty() || m_inner.countOf(currentFile()) < 2)
        return;
    const qint64 index = m_inner.indexAt(currentFile(), m_player->position());
    // Playing only goes forward: a step back is the engine settling after a seek, which set the index.
    if (index == m_currentIndex || index < 0 || (played && index < m_currentIndex))
        return;
    // Played into the next chapter of the file: that is the end of a chapter, where it may stop.
    if (played && m_stopAtChapterEnd && index == m_currentIndex + 1 && m_player->playing()) {
        m_player->pause();
        seekInFile(m_inner.spans.at(index).start);
        emit stoppedAtChapterEnd();
        return;
    }
    setCurrentIndex(index);
    emit durationChanged();
}

void AudioPlayerService::sourceFailed(const Failure& failure, Position reached)
{
    if (m_disposed || !m_chapterLoaded)
        return;
    qCWarning(lcPlayback).noquote() << "source failed at" << reached.count() / 1000
                                    << "ms:" << failure.detail();
    // From here on the engine's position is not the chapter's: keep the one reached.
    m_chapterLoaded = false;
    m_resumeAt = reached;
    store(reached);
    if (failure.kind() == Failure::Kind::FileSystem) {
        moveOnFrom(failure);
        return;
    }
    reloadOrReport(failure);
}

void AudioPlayerService::reloadOrReport(const Failure& failure)
{
    const bool stream = failure.kind() == Failure::Kind::NoConnection;
    if (stream && m_reloads < reloadAttempts) {
        // A pause or another load stops the timer (see pause() and loadFile()).
        m_reloadTimer.start(m_reloadDelays.at(m_reloads++));
        return;
    }
    m_reloads = 0;
    m_player->pause();
    emit playbackFailed(
        stream ? Failure(failure.kind(),
                         QCoreApplication::translate(
                             "AudioService", "Se interrumpió la reproducción. Comprueba tu conexión."),
                         failure.detail())
               : failure);
}

QCoro::Task<> AudioPlayerService::reload(quint64 generation)
{
    QPointer<AudioPlayerService> self(this);
    try {
        co_await play();
    } catch (const Failure& failure) {
        // A load that fails counts as another failure of the source, unless the user moved on.
        if (self && generation + 1 == m_loadGeneration && m_resumeAt)
            reloadOrReport(failure);
    }
}

QCoro::Task<> AudioPlayerService::movingOnFromUnplayable(QCoro::Task<> playing)
{
    std::optional<Failure> unplayable;
    try {
        co_await std::move(playing);
    } catch (const Failure& failure) {
        if (failure.kind() != Failure::Kind::FileSystem)
            throw;
        unplayable = failure;
    }
    if (unplayable)
        co_await moveOnFrom(*unplayable);
}

QCoro::Task<> AudioPlayerService::moveOnFrom(Failure failure)
{
    qCWarning(lcPlayback).noquote() << "skipping a file that cannot be played:" << failure.detail();
    emit playbackFailed(failure);
    const qint64 next = currentFile() + 1;
    if (m_disposed || next >= m_files.size()) {
        m_player->pause();
        co_return;
    }
    co_await playChapter(int(m_inner.indexAt(next, Position(0))));
}

QCoro::Task<> AudioPlayerService::loadBook(AudiobookPtr book, ChapterList files, qint64 startIndex,
                                           std::optional<Position> startPosition)
{
    // Until a chapter of the new book is in the engine, the engine's position belongs to something
    // else: no save may pair it with this book.
    m_progressTimer.stop();
    m_chapterLoaded = false;
    m_resumeAt.reset();
    m_currentBook = std::move(book);
    m_files = std::move(files);
    m_inner = InnerChapters::of(m_files, m_marks.inForce());
    m_currentIndex = 0; // an index into the new list, before anyone reads it
    emit currentBookChanged();
    if (m_files.isEmpty()) {
        setCurrentIndex(0);
        co_return;
    }
    const qint64 file = std::clamp<qint64>(startIndex, 0, m_files.size() - 1);
    setCurrentIndex(m_inner.indexAt(file, startPosition.value_or(Position(0))));
    rememberBook();
    // Read while the chapter loads; in force before anything plays.
    QCoro::Task<> speed = applyBookSpeed(m_currentBook);
    QCoro::Task<> level = applyBookLevel(m_currentBook);
    QCoro::Task<> loading = loadFile(m_currentIndex, startPosition);
    // Not waited for: the marks split the chapters when they come.
    lookUpMarks(m_currentBook, true);
    co_await std::move(loading);
    co_await std::move(speed);
    co_await std::move(level);
}

void AudioPlayerService::restoreBook(AudiobookPtr book, ChapterList files, qint64 index, Position position,
                                     std::optional<QDateTime> pausedAt, const MarksByFile& marks)
{
    if (m_currentBook || !book || files.isEmpty() || m_disposed)
        return;
    m_currentBook = std::move(book);
    m_files = std::move(files);
    for (const Chapter& file : std::as_const(m_files))
        if (marks.contains(file.id))
            m_marks.setStored(InnerChapters::sourceOf(file), marks.value(file.id));
    m_inner = InnerChapters::of(m_files, m_marks.inForce());
    emit currentBookChanged();
    // Played, the file loads at the position, as one whose source failed there.
    m_resumeAt = std::max(position, Position(0));
    setCurrentIndex(m_inner.indexAt(std::clamp<qint64>(index, 0, m_files.size() - 1), *m_resumeAt));
    m_reloads = 0;
    m_pausedAt = pausedAt;
    emit positionChanged();
    emit durationChanged();
    applyBookSpeed(m_currentBook);
    applyBookLevel(m_currentBook);
    lookUpMarks(m_currentBook, false);
}

QCoro::Task<> AudioPlayerService::applyBookSpeed(AudiobookPtr book)
{
    std::optional<double> stored;
    try {
        stored = co_await unlessDestroyed(m_lifetime, m_records.speed(book->id));
    } catch (const Failure& failure) {
        if (failure.kind() == Failure::Kind::Cancelled)
            co_return;
        qCWarning(lcPlayback).noquote() << "could not read the book's speed:" << failure.detail();
    }
    const double speed = stored ? playback::validSpeed(*stored) : playback::storedDefaultSpeed(m_preferences);
    if (m_currentBook == book && speed != m_player->speed())
        m_player->setSpeed(speed);
}

void AudioPlayerService::rememberBook()
{
    keep(m_records.rememberBook(m_currentBook->id, m_currentBook->toJsonText(), chaptersToJsonText(m_files),
                                m_clock.now().toMSecsSinceEpoch()));
}

void AudioPlayerService::fillDuration()
{
    const std::optional<Position> duration = m_player->duration();
    if (!m_chapterLoaded || !duration || !m_currentBook || m_files.isEmpty())
        return;
    Chapter& file = m_files[currentFile()];
    if (file.durationSecs)
        return;
    file.durationSecs =
        std::chrono::duration_cast<std::chrono::seconds>(*duration + std::chrono::milliseconds(500)).count();
    rebuildChapters();
    keep(m_records.saveChapters(m_currentBook->id, chaptersToJsonText(m_files)));
}

QCoro::Task<> AudioPlayerService::loadChapter(qint64 index, std::optional<Position> startPosition)
{
    if (index < 0 || index >= m_inner.chapters.size())
        co_return;
    const InnerChapters::Span& span = m_inner.spans.at(index);
    std::optional<Position> at = startPosition;
    if (at)
        *at += span.start;
    else if (span.start > Position(0))
        at = span.start;
    if (m_chapterLoaded && span.file == currentFile() && m_inner.countOf(span.file) > 1) {
        m_pausedAt.reset();
        seekInFile(at.value_or(Position(0)));
        saveProgress();
        co_return;
    }
    co_await loadFile(index, at);
}

std::pair<int, AudioPlayerService::Position> AudioPlayerService::filePlace(int index, Position position) const
{
    if (index < 0 || index >= m_inner.spans.size())
        return {index, position};
    const InnerChapters::Span& span = m_inner.spans.at(index);
    return {int(span.file), span.start + position};
}

QCoro::Task<> AudioPlayerService::loadFilePlace(int file, Position position)
{
    const qint64 index = m_inner.indexAt(file, position);
    if (index < 0)
        co_return;
    if (m_chapterLoaded && file == currentFile()) {
        m_pausedAt.reset();
        seekInFile(position);
        saveProgress();
        co_return;
    }
    co_await loadFile(index, position);
}

QCoro::Task<> AudioPlayerService::loadFile(qint64 index, std::optional<Position> filePosition)
{
    if (index < 0 || index >= m_inner.chapters.size())
        co_return;
    const quint64 generation = ++m_loadGeneration;
    m_reloadTimer.stop();
    // A load elsewhere than where a failed source stopped starts afresh.
    if (!m_resumeAt || m_inner.spans.at(index).file != currentFile() || filePosition != m_resumeAt) {
        m_resumeAt.reset();
        m_reloads = 0;
    }
    m_chapterLoaded = false;
    m_pausedAt.reset();
    m_loadingAt = filePosition.value_or(Position(0));
    setCurrentIndex(index);
    const Chapter& file = m_files.at(currentFile());
    const QString source = InnerChapters::sourceOf(file);
    if (source.isEmpty())
        throw Failure(Failure::Kind::Playback,
                      QCoreApplication::translate("AudioService",
                                                  "Este capítulo no tiene una dirección de audio válida."),
                      QStringLiteral("el capítulo %1 no tiene archivo propio ni dirección web: \"%2\"")
                          .arg(file.id, file.audioUrl));
    const QUrl address = playback::sourceAddress(source);

    std::exception_ptr failure;
    try {
        co_await m_player->setSource(address);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await throwLoadFailure(address, failure);
    if (generation != m_loadGeneration)
        co_return; // a later load took over

    m_chapterLoaded = true;
    m_resumeAt.reset();
    m_loadingAt.reset();
    m_player->setVolume(m_currentVolume * m_fade);
    if (filePosition)
        seekInFile(*filePosition);
    adoptMarks();
    fillDuration();
    saveProgress();
    prepareNext();
    // The saver runs from the first chapter of the book that loaded; it keeps running through pauses,
    // the end of the book and later chapter loads.
    if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

QCoro::Task<> AudioPlayerService::throwLoadFailure(QUrl source, std::exception_ptr failure)
{
    // libmpv reports a server whose certificate did not verify as a stream it could not open; a
    // request of the app's own to the same address tells the two apart.
    const Failure failed = Failure::from(failure);
    if (!m_http || failed.kind() != Failure::Kind::NoConnection || source.scheme() != u"https")
        std::rethrow_exception(failure);
    std::optional<Failure> untrusted;
    try {
        co_await m_http->head(source);
    } catch (const Failure& probe) {
        if (probe.kind() == Failure::Kind::Untrusted)
            untrusted = probe;
    }
    if (untrusted)
        throw Failure(Failure::Kind::Untrusted, untrusted->message(),
                      failed.detail() + QStringLiteral("; ") + untrusted->detail());
    std::rethrow_exception(failure);
}

QCoro::Task<> AudioPlayerService::playNext()
{
    if (m_currentIndex < m_inner.chapters.size() - 1)
        co_await playAfter(loadChapter(m_currentIndex + 1));
}

QCoro::Task<> AudioPlayerService::play()
{
    co_await movingOnFromUnplayable(playUnlessPausedSince(m_pauses));
}

QCoro::Task<> AudioPlayerService::playAfter(QCoro::Task<> loading)
{
    // The load has run up to its first wait when this starts, so no pause has been missed.
    co_await movingOnFromUnplayable(loadThenPlay(std::move(loading), m_pauses));
}

QCoro::Task<> AudioPlayerService::loadThenPlay(QCoro::Task<> loading, quint64 pauses)
{
    co_await std::move(loading);
    co_await playUnlessPausedSince(pauses);
}

QCoro::Task<> AudioPlayerService::playUnlessPausedSince(quint64 pauses)
{
    if (pauses != m_pauses)
        co_return;
    const std::optional<QDateTime> pausedAt = std::exchange(m_pausedAt, std::nullopt);
    // A chapter that failed to load, or whose source failed, or that was put back at start-up, is
    // loaded first.
    if (!m_chapterLoaded && m_currentBook && !m_files.isEmpty()) {
        co_await loadFile(m_currentIndex, m_resumeAt);
        if (pauses != m_pauses)
            co_return;
    }
    rewindForResume(pausedAt);
    co_await m_player->play();
}

void AudioPlayerService::rewindForResume(std::optional<QDateTime> pausedAt)
{
    if (!pausedAt || !m_chapterLoaded ||
        !m_preferences.getBool(QString::fromLatin1(playback::rewindOnResumeKey)).value_or(true))
        return;
    const Position back = playback::rewindAfter(std::chrono::milliseconds(pausedAt->msecsTo(m_clock.now())));
    if (back > Position(0))
        seekInFile(std::max(m_player->position() - back, currentSpan().start));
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
    co_await playAfter(loadChapter(index));
}

QCoro::Task<> AudioPlayerService::playPrevious()
{
    if (position() > std::chrono::seconds(3)) {
        seek(Position(0));
        co_return;
    }
    if (m_currentIndex > 0)
        co_await playAfter(loadChapter(m_currentIndex - 1));
}

void AudioPlayerService::pause()
{
    ++m_pauses;
    m_reloadTimer.stop();
    m_player->pause();
}

QCoro::Task<> AudioPlayerService::returnToStart()
{
    pause();
    if (m_chapterLoaded || !m_resumeAt) {
        co_await loadChapter(0);
        co_return;
    }
    // Put back but not loaded: it will load at the start.
    setCurrentIndex(0);
    m_resumeAt = Position(0);
    m_pausedAt.reset();
    emit positionChanged();
}

void AudioPlayerService::seek(Position position)
{
    seekInFile((m_inner.spans.isEmpty() ? Position(0) : currentSpan().start) + position);
}

void AudioPlayerService::seekRelative(int seconds)
{
    seekInFile(std::max(filePosition() + std::chrono::seconds(seconds), Position(0)));
}

void AudioPlayerService::seekInFile(Position position)
{
    // Not loaded yet: the file will load there.
    if (!m_chapterLoaded && m_resumeAt) {
        m_resumeAt = std::max(position, Position(0));
        emit positionChanged();
    } else {
        const bool seeking = std::exchange(m_seeking, true);
        m_player->seek(position);
        m_seeking = seeking;
    }
    if (m_inner.spans.isEmpty())
        return;
    const qint64 index = m_inner.indexAt(currentFile(), filePosition());
    if (index >= 0 && index != m_currentIndex) {
        setCurrentIndex(index);
        emit durationChanged();
    }
}

void AudioPlayerService::setSpeed(double speed)
{
    const double valid = playback::validSpeed(speed);
    m_player->setSpeed(valid);
    if (m_currentBook)
        keep(m_records.saveSpeed(m_currentBook->id, valid));
}

void AudioPlayerService::setSkipSilence(bool skip)
{
    m_player->setSkipSilence(skip);
}

QCoro::Task<> AudioPlayerService::applyBookLevel(AudiobookPtr book)
{
    m_bookLevel.reset();
    std::optional<bool> stored;
    try {
        stored = co_await unlessDestroyed(m_lifetime, m_records.levelVolume(book->id));
    } catch (const Failure& failure) {
        if (failure.kind() == Failure::Kind::Cancelled)
            co_return;
        qCWarning(lcPlayback).noquote() << "could not read the book's levelling:" << failure.detail();
    }
    if (m_currentBook != book)
        co_return;
    m_bookLevel = stored;
    applyLevelVolume(stored.value_or(
        m_preferences.getBool(QString::fromLatin1(playback::levelVolumeKey)).value_or(false)));
}

void AudioPlayerService::applyLevelVolume(bool level)
{
    if (level == m_levelVolume)
        return; // the engine starts without levelling
    m_levelVolume = level;
    m_player->setLevelVolume(level);
    emit levelVolumeChanged();
}

void AudioPlayerService::setLevelVolume(bool level)
{
    applyLevelVolume(level);
    if (!m_currentBook)
        return;
    m_bookLevel = level;
    keep(m_records.saveLevelVolume(m_currentBook->id, level));
}

void AudioPlayerService::setDefaultLevelVolume(bool level)
{
    if (!m_bookLevel)
        applyLevelVolume(level);
}

void AudioPlayerService::setMono(bool mono)
{
    m_player->setMono(mono);
}

void AudioPlayerService::setVolume(double volume)
{
    m_currentVolume = std::clamp(volume, 0.0, playback::maxVolume);
    m_player->setVolume(m_currentVolume * m_fade);
}

void AudioPlayerService::setFade(double fade)
{
    m_fade = std::clamp(fade, 0.0, 1.0);
    m_player->setVolume(m_currentVolume * m_fade);
}

void AudioPlayerService::setStopAtChapterEnd(bool stop)
{
    if (stop == m_stopAtChapterEnd)
        return;
    m_stopAtChapterEnd = stop;
    prepareNext();
}

QCoro::Task<std::optional<PlaybackProgress>> AudioPlayerService::loadSavedProgress(QString bookId) const
{
    const std::optional<QString> text = co_await m_records.progress(bookId);
    if (!text)
        co_return std::nullopt;
    co_return PlaybackProgress::fromJsonText(*text);
}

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
    progress.chapterIndex = currentFile();
    progress.positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
    auto saving = std::make_tuple(progress.bookId, progress.chapterIndex, progress.positionMs);
    if (m_lastSaved == saving)
        return;
    m_lastSaved = std::move(saving);
    progress.updatedAt = m_clock.now();
    writeProgress(progress);
    emit progressSaved(progress);
}

QCoro::Task<> AudioPlayerService::writeProgress(PlaybackProgress progress)
{
    try {
        co_await unlessDestroyed(m_lifetime, m_records.saveProgress(progress.bookId, progress.toJsonText()));
    } catch (const Failure& failure) {
        // Cancelled: the database closed after taking the write, or this service went first.
        if (failure.kind() == Failure::Kind::Cancelled)
            co_return;
        if (m_lastSaved == std::make_tuple(progress.bookId, progress.chapterIndex, progress.positionMs))
            m_lastSaved.reset();
        emit progressSaveFailed(failure);
    }
}

void AudioPlayerService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_progressTimer.stop();
    m_reloadTimer.stop();
    saveProgress();
    m_player->release();
}

std::optional<Chapter> AudioPlayerService::currentChapter() const
{
    if (m_inner.chapters.isEmpty())
        return std::nullopt;
    return m_inner.chapters.at(m_currentIndex);
}

int AudioPlayerService::currentFile() const
{
    return m_inner.spans.isEmpty() ? 0 : int(currentSpan().file);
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

AudioPlayerService::Position AudioPlayerService::filePosition() const
{
    if (!m_chapterLoaded && m_resumeAt)
        return *m_resumeAt;
    if (!m_chapterLoaded && m_loadingAt)
        return *m_loadingAt;
    return m_player->position();
}

AudioPlayerService::Position AudioPlayerService::position() const
{
    if (m_inner.spans.isEmpty())
        return filePosition();
    return std::max(filePosition() - currentSpan().start, Position(0));
}

qint64 AudioPlayerService::positionMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(position()).count();
}

qint64 AudioPlayerService::durationMs() const
{
    if (m_inner.spans.isEmpty())
        return -1;
    const InnerChapters::Span& span = currentSpan();
    std::optional<Position> end = span.end;
    if (!end)
        end = m_player->duration();
    if (!end && m_files.at(span.file).durationSecs)
        end = std::chrono::seconds(*m_files.at(span.file).durationSecs);
    if (!end)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(*end - span.start, Position(0)))
        .count();
}

double AudioPlayerService::speed() const
{
    return m_player->speed();
}

void AudioPlayerService::setCurrentIndex(qint64 index)
{
    m_currentIndex = index;
    updatePositionTicks();
    emit currentIndexChanged();
}

void AudioPlayerService::setPositionStep(std::chrono::milliseconds step)
{
    if (step == m_positionStep)
        return;
    m_positionStep = step;
    updatePositionTicks();
}

void AudioPlayerService::updatePositionTicks()
{
    QList<Position> starts;
    const qint64 file = currentFile();
    for (const InnerChapters::Span& span : std::as_const(m_inner.spans))
        if (span.file == file)
            starts.append(span.start);
    m_player->setPositionTicks(m_positionStep, std::move(starts));
}
