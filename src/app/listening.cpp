// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/listening.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "records/book_position.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/logging.h"
#include "services/record_store.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <algorithm>
#include <limits>
#include <utility>

Listening::Listening(RecordStore& records, AudioPlayerService& playback, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_records(records)
    , m_playback(playback)
    , m_notices(notices)
{
    connect(&m_playback, &AudioPlayerService::currentBookChanged, this, &Listening::followCurrentBook);
    connect(&m_playback, &AudioPlayerService::chaptersChanged, this, [this] {
        const QString id = m_playback.currentBook()->id;
        m_entries[id].chapters = m_playback.files();
        changed(id);
    });
    connect(&m_playback, &AudioPlayerService::progressSaved, this, &Listening::noteProgress);
    // Said once a run: the saver keeps trying every few seconds, and would say it again each time.
    connect(&m_playback, &AudioPlayerService::progressSaveFailed, this, [this](const Failure& failure) {
        if (std::exchange(m_saveFailureTold, true))
            return;
        QString reason = failure.message();
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        m_notices.report(Failure(
            failure.kind(),
            QCoreApplication::translate("Listening", "No se pudo guardar dónde te quedaste: %1").arg(reason),
            failure.detail()));
    });
    connect(&m_playback, &AudioPlayerService::bookFinished, this, &Listening::noteFinished);
}

Listening* Listening::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).listening();
}

namespace {

// A stored row as an entry's parts; none when the row does not read back.
struct ReadRow {
    AudiobookPtr book;
    ChapterList chapters;
    std::optional<PlaybackProgress> progress;
    QString marks;
};

std::optional<ReadRow> read(const StoredListening& row)
{
    try {
        ReadRow read{Audiobook::fromJsonText(row.data), chaptersFromJsonText(row.chapters), std::nullopt,
                     row.marks.value_or(QString())};
        if (row.progress)
            read.progress = PlaybackProgress::fromJsonText(*row.progress);
        return read;
    } catch (const Failure& failure) {
        qCWarning(lcPlayback).noquote() << "skipping the stored book" << row.bookId << failure.detail();
        return std::nullopt;
    }
}

// The marks kept for a book's files; marks that do not read back are left out, the book stays.
MarksByFile marksOf(const QString& bookId, const QString& text)
{
    if (text.isEmpty())
        return {};
    try {
        return marksFromJsonText(text);
    } catch (const Failure& failure) {
        qCWarning(lcPlayback).noquote() << "skipping the chapter marks of" << bookId << failure.detail();
        return {};
    }
}

} // namespace

QCoro::Task<> Listening::load()
{
    QList<StoredListening> stored;
    try {
        stored = co_await unlessDestroyed(m_lifetime, m_records.listening());
    } catch (const Failure& failure) {
        // Cancelled: the app closed meanwhile.
        if (failure.kind() != Failure::Kind::Cancelled)
            qCWarning(lcPlayback).noquote() << "could not read the books listened to:" << failure.detail();
        co_return;
    }
    std::optional<ReadRow> last;
    for (const StoredListening& row : stored) {
        std::optional<ReadRow> parts = read(row);
        if (!parts)
            continue;
        if (!last && !parts->chapters.isEmpty())
            last = parts;
        // What happened since the start is newer than what was stored.
        if (m_entries.contains(row.bookId))
            continue;
        m_entries.insert(row.bookId,
                         {parts->book, parts->chapters, parts->progress, row.finished, row.playedAt});
    }
    rebuildInProgress();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        emit statusChanged(it.key());
    if (last && !m_playback.hasBook()) {
        const qint64 index = last->progress ? last->progress->chapterIndex : 0;
        const qint64 positionMs = last->progress ? last->progress->positionMs : 0;
        m_playback.restoreBook(last->book, last->chapters, index, std::chrono::milliseconds(positionMs),
                               last->progress ? last->progress->updatedAt : std::nullopt,
                               marksOf(last->book->id, last->marks));
    }
}

bool Listening::isStarted(const Entry& entry) const
{
    return entry.progress && (entry.progress->chapterIndex > 0 || entry.progress->positionMs > 0);
}

bool Listening::started(const QString& bookId) const
{
    const auto it = m_entries.constFind(bookId);
    return it != m_entries.cend() && isStarted(*it);
}

bool Listening::finished(const QString& bookId) const
{
    const auto it = m_entries.constFind(bookId);
    return it != m_entries.cend() && it->finished;
}

double Listening::fraction(const QString& bookId) const
{
    const auto it = m_entries.constFind(bookId);
    if (it == m_entries.cend())
        return 0.0;
    if (it->finished)
        return 1.0;
    if (!it->progress)
        return 0.0;
    const qint64 index = it->progress->chapterIndex;
    return BookPosition::of(it->chapters, index, it->progress->positionMs).fraction(it->chapters, index);
}

int Listening::listenedChapters(const QString& bookId) const
{
    const auto it = m_entries.constFind(bookId);
    if (it == m_entries.cend())
        return 0;
    if (it->finished)
        return std::numeric_limits<int>::max();
    return it->progress ? int(it->progress->chapterIndex) : 0;
}

std::optional<PlaybackProgress> Listening::progress(const QString& bookId) const
{
    const auto it = m_entries.constFind(bookId);
    return it != m_entries.cend() ? it->progress : std::nullopt;
}

void Listening::markFinished(const Book& book)
{
    if (!book.valid())
        return;
    Entry& entry = m_entries[book.id()];
    if (!entry.book)
        entry.book = book.record();
    entry.finished = true;
    changed(book.id());
    reportFailures(m_records.setFinished(book.id(), book.record()->toJsonText(), true), m_notices,
                   [this, book] { markFinished(book); });
}

void Listening::markNotStarted(const Book& book)
{
    if (!book.valid())
        return;
    if (m_playback.currentBook() && m_playback.currentBook()->id == book.id())
        reportFailures(m_playback.returnToStart(), m_notices);
    forget(book.record());
}

void Listening::forget(const AudiobookPtr& book)
{
    Entry& entry = m_entries[book->id];
    if (!entry.book)
        entry.book = book;
    entry.finished = false;
    entry.progress.reset();
    changed(book->id);
    reportFailures(m_records.clearListening(book->id), m_notices, [this, book] { forget(book); });
}

void Listening::followCurrentBook()
{
    const AudiobookPtr& book = m_playback.currentBook();
    if (!book)
        return;
    Entry& entry = m_entries[book->id];
    entry.book = book;
    entry.chapters = m_playback.files();
    entry.playedAt = QDateTime::currentMSecsSinceEpoch();
    changed(book->id);
}

void Listening::noteProgress(const PlaybackProgress& progress)
{
    Entry& entry = m_entries[progress.bookId];
    entry.progress = progress;
    changed(progress.bookId);
}

void Listening::noteFinished(const QString& bookId)
{
    m_entries[bookId].finished = true;
    changed(bookId);
}

void Listening::changed(const QString& bookId)
{
    rebuildInProgress();
    emit statusChanged(bookId);
}

void Listening::rebuildInProgress()
{
    QList<const Entry*> listed;
    for (const Entry& entry : std::as_const(m_entries))
        if (entry.book && !entry.finished && isStarted(entry))
            listed.append(&entry);
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Entry* a, const Entry* b) { return a->playedAt > b->playedAt; });
    QList<AudiobookPtr> books;
    for (const Entry* entry : listed)
        books.append(entry->book);
    m_inProgress.setBooks(books);
}

void BookProgress::setBookId(const QString& bookId)
{
    if (bookId == m_bookId)
        return;
    m_bookId = bookId;
    emit bookIdChanged();
    emit progressChanged();
}

QString BookProgress::label() const
{
    if (finished())
        return QCoreApplication::translate("Listening", "Terminado");
    if (!started())
        return QString();
    return QCoreApplication::translate("Listening", "Escuchado el %1 %").arg(qRound(fraction() * 100));
}

void BookProgress::componentComplete()
{
    m_listening = &AppRoot::of(qmlEngine(this)).listening();
    connect(m_listening, &Listening::statusChanged, this, [this](const QString& bookId) {
        if (bookId == m_bookId)
            emit progressChanged();
    });
    emit progressChanged();
}
