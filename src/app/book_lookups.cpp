#include "app/book_lookups.h"

#include "app/service_graph.h"
#include "services/archive_api.h"
#include "services/download_service.h"
#include "services/librivox_api.h"
#include "services/local_library_service.h"

#include <exception>

QCoro::Task<ChapterList> lookUpBookChapters(AudiobookPtr book, ChapterSources sources)
{
    if (book->isLocal())
        co_return co_await sources.scanner().getChaptersForBook(book->id);
    if (book->source != AudiobookSource::librivox)
        co_return ChapterList();

    std::exception_ptr failure;
    try {
        if (book->archiveIdentifier) {
            const std::optional<ArchiveItem> item =
                co_await sources.archiveItems.wait(*book->archiveIdentifier);
            if (item && !item->chapters.isEmpty())
                co_return ChapterList(item->chapters);
        }
        co_return co_await sources.librivox.getChapters(book->id);
    } catch (...) {
        failure = std::current_exception();
    }

    // Without the catalogues, a downloaded book still has the chapter list kept with its files.
    std::optional<ChapterList> kept;
    try {
        kept = co_await sources.downloads().getStoredChapters(book->id);
    } catch (...) {
        // A damaged kept list is no better than none: the catalogue's failure stands.
    }
    if (kept)
        co_return ChapterList(*kept);
    std::rethrow_exception(failure);
}

QCoro::Task<AudiobookPtr> lookUpEnrichedBook(AudiobookPtr book, ArchiveItems& archive)
{
    if (!book->archiveIdentifier || book->coverUrl)
        co_return AudiobookPtr(book);
    const std::optional<ArchiveItem> item = co_await archive.wait(*book->archiveIdentifier);
    co_return enrichedFromItem(book, item);
}

void LookupElement::follow()
{
    disconnect(m_finished);
    disconnect(m_superseded);
    m_outcome = readOutcome();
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

std::shared_ptr<LookupOutcomeBase> BookChapters::readOutcome()
{
    ServiceGraph* graph = ServiceGraph::current();
    if (!graph || !m_book.valid())
        return nullptr;
    return graph->bookChapters().read(m_book.record());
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

std::shared_ptr<LookupOutcomeBase> EnrichedBook::readOutcome()
{
    ServiceGraph* graph = ServiceGraph::current();
    if (!graph || !m_book.valid())
        return nullptr;
    return graph->enrichedBook().read(m_book.record());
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

std::shared_ptr<LookupOutcomeBase> IsFavorite::readOutcome()
{
    ServiceGraph* graph = ServiceGraph::current();
    if (!graph || !m_hasId)
        return nullptr;
    return graph->isFavorite().read(m_bookId);
}

void IsFavorite::takeValue()
{
    const auto* settled = static_cast<LookupOutcome<bool>*>(outcome().get());
    m_value = settled && settled->status() == LookupOutcomeBase::Status::Ready && *settled->value();
}
