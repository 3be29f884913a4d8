// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book_lookups.h"

#include "app/app_root.h"
#include "app/listening.h"
#include "records/failure.h"
#include "services/archive_api.h"
#include "services/audio_service.h"
#include "services/background.h"
#include "services/cue_sheet.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/embedded_marks.h"
#include "services/librivox_api.h"
#include "services/local_library_service.h"
#include "services/logging.h"
#include "services/mark_sources.h"
#include "services/record_store.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QUrl>
#include <exception>
#include <limits>

// Every compute below is a plain lambda calling a member coroutine with its arguments by value: a
// coroutine lambda's captures would be gone before it ends.

BookLookups::BookLookups(LibrivoxApi& librivox, ArchiveApi& archive, LocalLibraryService& library,
                         DownloadService& downloads, DatabaseService& database, RecordStore& records)
    : m_librivox(librivox)
    , m_archive(archive)
    , m_library(library)
    , m_downloads(downloads)
    , m_database(database)
    , m_records(records)
    // An item answered with a status other than 200 is not kept: it may answer later.
    , m_archiveItems([](const std::optional<ArchiveItem>& item) { return item.has_value(); })
{}

std::shared_ptr<LookupOutcome<ChapterList>> BookLookups::chapters(const AudiobookPtr& book)
{
    return m_chapters.read(book->id, [this, book] { return lookUpChapters(book); });
}

QCoro::Task<ChapterList> BookLookups::waitForChapters(AudiobookPtr book)
{
    const std::shared_ptr<LookupOutcome<ChapterList>> outcome = chapters(book);
    co_return co_await outcome->wait();
}

std::shared_ptr<LookupOutcome<ShownChapters>> BookLookups::shownChapters(const AudiobookPtr& book)
{
    return m_shown.read(book->id, [this, book] { return lookUpShown(book); });
}

std::shared_ptr<LookupOutcome<AudiobookPtr>> BookLookups::enriched(const AudiobookPtr& book)
{
    return m_enriched.read(book->id, [this, book] { return lookUpEnriched(book); });
}

std::shared_ptr<LookupOutcome<bool>> BookLookups::isFavorite(const QString& bookId)
{
    return m_favorites.read(bookId, favoriteOf(bookId));
}

void BookLookups::refreshFavorite(const QString& bookId)
{
    m_favorites.recompute(bookId, favoriteOf(bookId));
}

void BookLookups::refreshDeviceChapters(const QList<AudiobookPtr>& books)
{
    for (const AudiobookPtr& book : books) {
        if (m_chapters.holds(book->id))
            m_chapters.recompute(book->id, [this, book] { return lookUpChapters(book); });
        if (m_shown.holds(book->id))
            m_shown.recompute(book->id, [this, book] { return lookUpShown(book); });
    }
}

Lookup<QString, bool>::Compute BookLookups::favoriteOf(const QString& bookId)
{
    return [this, bookId] { return m_database.isFavorite(bookId); };
}

QCoro::Task<std::optional<ArchiveItem>> BookLookups::archiveItem(QString identifier)
{
    const auto outcome =
        m_archiveItems.read(identifier, [this, identifier] { return m_archive.getItem(identifier); });
    co_return co_await outcome->wait();
}

namespace {

// The item's tracks with the readers the LibriVox listing named for the book's sections, one track
// a section: the item's description names one reader for the whole book at most.
ChapterList withSectionReaders(ChapterList tracks, const Audiobook& book)
{
    if (book.sectionReaders.size() != tracks.size())
        return tracks;
    for (qsizetype i = 0; i < tracks.size(); ++i)
        if (!book.sectionReaders.at(i).isEmpty())
            tracks[i].readers = book.sectionReaders.at(i);
    return tracks;
}

} // namespace

QCoro::Task<ChapterList> BookLookups::lookUpChapters(AudiobookPtr book)
{
    if (book->isLocal())
        co_return co_await m_library.getChaptersForBook(book->id);
    if (book->source != AudiobookSource::librivox)
        co_return ChapterList();

    std::exception_ptr failure;
    try {
        if (book->archiveIdentifier) {
            const std::optional<ArchiveItem> item = co_await archiveItem(*book->archiveIdentifier);
            if (item && !item->chapters.isEmpty())
                co_return withSectionReaders(item->chapters, *book);
        }
        co_return co_await m_librivox.getChapters(book->id);
    } catch (...) {
        failure = std::current_exception();
    }

    // Without the catalogues, a downloaded book still has the chapter list kept with its files.
    std::optional<ChapterList> kept;
    try {
        kept = co_await m_downloads.getStoredChapters(book->id);
    } catch (...) {
        // A damaged kept list is no better than none: the catalogue's failure stands.
    }
    if (kept)
        co_return ChapterList(*kept);
    std::rethrow_exception(failure);
}

namespace {

// The marks each of `paths` (files on this computer) carries or has a cue sheet for, by path.
struct FoundMarks {
    QHash<QString, embedded_marks::Found> embedded;
    QHash<QString, ChapterMarks> sheets;
};

FoundMarks marksOfFiles(const QStringList& paths)
{
    FoundMarks found;
    for (const QString& path : paths) {
        embedded_marks::Found marks = embedded_marks::read(path);
        if (!marks.marks.isEmpty())
            found.embedded.insert(path, std::move(marks));
    }
    found.sheets = cue::marksBeside(paths);
    return found;
}

// The chapters a book's page lists from its files: split by the marks in force as the player has
// them, a sheet beside the file, else what the file itself says, else what was `kept` when the book
// last played. Reads the files on this computer.
ShownChapters shownChaptersOf(ChapterList files, const std::optional<QString>& kept, const QString& bookId)
{
    MarkSources marks;
    if (kept) {
        try {
            const MarksByFile stored = marksFromJsonText(*kept);
            for (const Chapter& file : std::as_const(files)) {
                if (stored.contains(file.id))
                    marks.setStored(InnerChapters::sourceOf(file), stored.value(file.id));
            }
        } catch (const Failure& failure) {
            // Marks that do not read back leave the files whole; the player finds them again.
            qCWarning(lcPlayback).noquote()
                << "could not read the chapter marks of" << bookId << failure.detail();
        }
    }
    QHash<QString, QString> sources; // by path
    for (const Chapter& file : std::as_const(files)) {
        const QString source = InnerChapters::sourceOf(file);
        const QUrl address = playback::sourceAddress(source);
        if (address.isLocalFile())
            sources.insert(address.toLocalFile(), source);
    }
    if (!sources.isEmpty()) {
        const FoundMarks found = marksOfFiles(sources.keys());
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            if (found.embedded.contains(it.key()))
                marks.setRead(it.value(), found.embedded.value(it.key()).marks);
            marks.setSheet(it.value(), found.sheets.value(it.key()));
        }
        // A file's length the record lacks gives its last chapter one.
        for (Chapter& file : files) {
            const auto it = found.embedded.constFind(
                playback::sourceAddress(InnerChapters::sourceOf(file)).toLocalFile());
            if (!file.durationSecs && it != found.embedded.cend() && it->length)
                file.durationSecs = std::chrono::round<std::chrono::seconds>(*it->length).count();
        }
    }
    return ShownChapters{files, InnerChapters::of(files, marks.inForce())};
}

} // namespace

QCoro::Task<ShownChapters> BookLookups::lookUpShown(AudiobookPtr book)
{
    // The page may outlive the lookups at teardown: nothing below runs once they are gone.
    ChapterList files = co_await unlessDestroyed(m_lifetime, waitForChapters(book));
    std::optional<QString> kept;
    try {
        kept = co_await unlessDestroyed(m_lifetime, m_records.marks(book->id));
    } catch (const Failure& failure) {
        if (failure.kind() == Failure::Kind::Cancelled)
            throw;
        qCWarning(lcPlayback).noquote()
            << "could not read the chapter marks of" << book->id << failure.detail();
    }
    // Each step goes through every file, thousands in a long book: off the UI thread. Named before it
    // is awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<ShownChapters()> shaping = [files = std::move(files), kept, id = book->id] {
        return shownChaptersOf(files, kept, id);
    };
    co_return co_await inBackground<ShownChapters>(std::move(shaping));
}

QCoro::Task<AudiobookPtr> BookLookups::lookUpEnriched(AudiobookPtr book)
{
    if (!book->archiveIdentifier || book->coverUrl)
        co_return AudiobookPtr(book);
    const std::optional<ArchiveItem> item = co_await archiveItem(*book->archiveIdentifier);
    co_return enrichedFromItem(book, item);
}

void LookupElement::componentComplete()
{
    m_lookups = &AppRoot::of(qmlEngine(this)).lookups();
    follow();
}

void LookupElement::follow()
{
    disconnect(m_finished);
    disconnect(m_superseded);
    m_outcome = m_lookups ? readOutcome(*m_lookups) : nullptr;
    if (m_outcome) {
        m_finished = connect(m_outcome.get(), &LookupOutcomeBase::finished, this, [this] {
            takeValue();
            emit outcomeChanged();
        });
        // A recompute replaced the outcome: follow the new one.
        m_superseded = connect(m_outcome.get(), &LookupOutcomeBase::superseded, this, &LookupElement::follow);
    }
    takeValue();
    emit outcomeChanged();
}

BookChapters::BookChapters(QObject* parent)
    : LookupElement(parent)
{}

void BookChapters::componentComplete()
{
    AppRoot& root = AppRoot::of(qmlEngine(this));
    m_playback = &root.audioPlayerService();
    m_listening = &root.listening();
    // Followed when the chapter changes, never on every position.
    for (auto signal : {&AudioPlayerService::currentBookChanged, &AudioPlayerService::currentIndexChanged,
                        &AudioPlayerService::chaptersChanged})
        connect(m_playback, signal, this, &BookChapters::updatePlaying);
    connect(m_listening, &Listening::statusChanged, this, [this](const QString& bookId) {
        if (bookId == m_book.id())
            updateListened();
    });
    LookupElement::componentComplete();
}

QString BookChapters::countText() const
{
    // A device book's stored length counts its files; its chapters are what the user sees.
    const int count = m_chapters.rowCount();
    if (!m_book.valid() || !m_book.record()->isLocal() || loading() || failed() || count == 0)
        return QString();
    return QCoreApplication::translate("BookLookups", "%n capítulos", "", count);
}

void BookChapters::updatePlaying()
{
    int index = -1;
    if (m_playback && m_book.valid() && m_playback->currentBook() &&
        m_playback->currentBook()->id == m_book.id()) {
        const auto [file, start] =
            m_playback->filePlace(m_playback->currentIndex(), InnerChapters::Position(0));
        index = m_chapters.rowAt(file, start);
    }
    if (index != m_playingIndex) {
        m_playingIndex = index;
        emit playingIndexChanged();
    }
}

void BookChapters::updateListened()
{
    int count = 0;
    if (m_listening && m_book.valid()) {
        if (m_listening->finished(m_book.id())) {
            count = std::numeric_limits<int>::max();
        } else if (const std::optional<PlaybackProgress> progress = m_listening->progress(m_book.id())) {
            count = std::max(0, m_chapters.rowAt(int(progress->chapterIndex),
                                                 std::chrono::milliseconds(progress->positionMs)));
        }
    }
    if (count != m_listenedCount) {
        m_listenedCount = count;
        emit listenedCountChanged();
    }
}

void BookChapters::setBook(const Book& book)
{
    if (book == m_book)
        return;
    m_book = book;
    emit bookChanged();
    follow();
}

std::shared_ptr<LookupOutcomeBase> BookChapters::readOutcome(BookLookups& lookups)
{
    return m_book.valid() ? lookups.shownChapters(m_book.record()) : nullptr;
}

void BookChapters::takeValue()
{
    const auto* settled = static_cast<LookupOutcome<ShownChapters>*>(outcome().get());
    if (settled && settled->status() == LookupOutcomeBase::Status::Ready) {
        m_chapters.setChapters(settled->value()->files, settled->value()->inner);
    } else {
        m_chapters.setChapters(ChapterList());
    }
    updatePlaying();
    updateListened();
}

void EnrichedBook::setBook(const Book& book)
{
    if (book == m_book)
        return;
    m_book = book;
    emit bookChanged();
    follow();
}

std::shared_ptr<LookupOutcomeBase> EnrichedBook::readOutcome(BookLookups& lookups)
{
    return m_book.valid() ? lookups.enriched(m_book.record()) : nullptr;
}

void EnrichedBook::takeValue()
{
    const auto* settled = static_cast<LookupOutcome<AudiobookPtr>*>(outcome().get());
    const bool ready = settled && settled->status() == LookupOutcomeBase::Status::Ready;
    m_result = ready ? Book(*settled->value()) : Book();
}

void IsFavorite::setBookId(const QString& bookId)
{
    if (m_hasId && bookId == m_bookId)
        return;
    m_bookId = bookId;
    m_hasId = true;
    emit bookIdChanged();
    follow();
}

std::shared_ptr<LookupOutcomeBase> IsFavorite::readOutcome(BookLookups& lookups)
{
    return m_hasId ? lookups.isFavorite(m_bookId) : nullptr;
}

void IsFavorite::takeValue()
{
    const auto* settled = static_cast<LookupOutcome<bool>*>(outcome().get());
    m_value = settled && settled->status() == LookupOutcomeBase::Status::Ready && *settled->value();
}
