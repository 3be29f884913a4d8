#include "app/book_lookups.h"

#include "app/app_root.h"
#include "services/archive_api.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/librivox_api.h"
#include "services/local_library_service.h"

#include <QQmlEngine>
#include <exception>

// Every compute below is a plain lambda calling a member coroutine with its arguments by value: a
// coroutine lambda's captures would be gone before it ends.

BookLookups::BookLookups(LibrivoxApi& librivox, ArchiveApi& archive, LocalLibraryService& library,
                         DownloadService& downloads, DatabaseService& database)
    : m_librivox(librivox)
    , m_archive(archive)
    , m_library(library)
    , m_downloads(downloads)
    , m_database(database)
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
                co_return ChapterList(item->chapters);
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
    return m_book.valid() ? lookups.chapters(m_book.record()) : nullptr;
}

void BookChapters::takeValue()
{
    const auto* settled = static_cast<LookupOutcome<ChapterList>*>(outcome().get());
    const bool ready = settled && settled->status() == LookupOutcomeBase::Status::Ready;
    m_chapters.setChapters(ready ? *settled->value() : ChapterList());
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
