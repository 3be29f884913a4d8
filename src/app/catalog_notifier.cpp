// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/catalog_notifier.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "records/failure.h"
#include "services/archive_api.h"
#include "services/database_service.h"
#include "services/librivox_api.h"
#include "services/logging.h"

#include <QJSEngine>
#include <QPointer>
#include <QVariantMap>

CatalogNotifier::CatalogNotifier(LibrivoxApi& librivox, ArchiveApi& archive, DatabaseService& database,
                                 Notices& notices)
    : m_librivox(librivox)
    , m_archive(archive)
    , m_database(database)
    , m_notices(notices)
{}

CatalogNotifier* CatalogNotifier::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).catalog();
}

QVariantList CatalogNotifier::categories()
{
    QVariantList list;
    for (const BookCategory& category : BookCategory::all())
        list.append(QVariantMap{{QStringLiteral("id"), category.id},
                                {QStringLiteral("label"), category.shownLabel()}});
    return list;
}

void CatalogNotifier::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void CatalogNotifier::setState(CatalogState state)
{
    m_state = std::move(state);
    m_books.setBooks(m_state.books());
    emit stateChanged();
}

QCoro::Task<QList<AudiobookPtr>> CatalogNotifier::fetchPage(int offset, int page)
{
    const BookCategory& category = m_state.selectedCategory();
    std::optional<QString> searchText;
    if (!m_state.searchQuery().isEmpty())
        searchText = m_state.searchQuery();

    if (m_state.spanishOnly()) {
        std::optional<QString> subject = category.archiveSubject;
        co_return co_await m_archive.searchSpanish(page, std::move(searchText), std::move(subject));
    }
    if (!category.librivoxGenre || searchText)
        co_return co_await m_librivox.searchAudiobooks(offset, std::move(searchText));
    QString genre = *category.librivoxGenre;
    co_return co_await m_librivox.searchByGenre(std::move(genre), offset);
}

QCoro::Task<> CatalogNotifier::cacheBooks(QList<AudiobookPtr> books)
{
    try {
        co_await m_database.cacheBooks(std::move(books));
    } catch (...) {
        // A cache that cannot be written only costs the offline fallback.
        qCWarning(lcCatalog).noquote()
            << "could not cache a page:" << Failure::from(std::current_exception()).detail();
    }
}

QCoro::Task<QList<AudiobookPtr>> CatalogNotifier::cachedBooks()
{
    QList<AudiobookPtr> cached;
    try {
        cached = co_await m_database.getCachedBooks();
    } catch (...) {
        // A cache that cannot be read counts as empty.
        qCWarning(lcCatalog).noquote()
            << "could not read the cache:" << Failure::from(std::current_exception()).detail();
    }
    co_return cached;
}

QList<AudiobookPtr> CatalogNotifier::dedupe(const QList<AudiobookPtr>& shown,
                                            const QList<AudiobookPtr>& fresh)
{
    QSet<QString> shownIds;
    shownIds.reserve(shown.size());
    for (const AudiobookPtr& book : shown)
        shownIds.insert(book->id);
    QList<AudiobookPtr> merged = shown;
    for (const AudiobookPtr& book : fresh)
        if (!shownIds.contains(book->id))
            merged.append(book);
    return merged;
}

QCoro::Task<std::optional<Failure>> CatalogNotifier::showFirstPage(quint64 generation)
{
    QPointer<CatalogNotifier> self(this);
    std::optional<QList<AudiobookPtr>> page;
    std::optional<Failure> failure;
    try {
        page = co_await fetchPage(0, 1);
    } catch (...) {
        failure = Failure::from(std::current_exception());
        qCWarning(lcCatalog).noquote() << "first page failed:" << failure->message() << failure->detail();
    }
    if (!self)
        co_return std::nullopt;
    if (!page) {
        if (!isCurrent(generation))
            co_return std::nullopt;
        co_return failure;
    }
    co_await cacheBooks(*page);
    if (!self || !isCurrent(generation))
        co_return std::nullopt;
    const bool full = page->size() >= pageSize;
    setState(m_state.copyWith({.books = *page, .isLoading = false, .currentPage = 1, .hasMore = full}));
    co_return std::nullopt;
}

QCoro::Task<> CatalogNotifier::loadInitial()
{
    // The notifier goes with its app, possibly while a step below is awaited: each resumption
    // checks that it is still there before touching it.
    QPointer<CatalogNotifier> self(this);
    const quint64 generation = startGeneration();
    setState(m_state.copyWith({.books = QList<AudiobookPtr>(),
                               .isLoading = true,
                               .searchQuery = m_searchText,
                               .currentPage = 1,
                               .hasMore = true,
                               .clearError = true}));

    const std::optional<Failure> failure = co_await showFirstPage(generation);
    if (!self || !failure)
        co_return;
    const QList<AudiobookPtr> cached = co_await cachedBooks();
    if (!self || !isCurrent(generation))
        co_return;
    CatalogStateChange change{.books = cached, .isLoading = false, .hasMore = false};
    // The screen shows the failure in place of an empty list; over the cached books, as a notice.
    if (cached.isEmpty())
        change.error = failure->message();
    else
        m_notices.report(*failure, [self] {
            if (self)
                self->reload();
        });
    setState(m_state.copyWith(change));
}

QCoro::Task<> CatalogNotifier::search(QString text)
{
    QPointer<CatalogNotifier> self(this);
    const quint64 generation = startGeneration();
    setSearchText(text);
    setState(m_state.copyWith({.books = QList<AudiobookPtr>(),
                               .isLoading = true,
                               .searchQuery = text,
                               .currentPage = 1,
                               .hasMore = true,
                               .clearError = true}));

    const std::optional<Failure> failure = co_await showFirstPage(generation);
    if (self && failure)
        setState(m_state.copyWith({.isLoading = false, .error = failure->message()}));
}

void CatalogNotifier::selectCategory(QString id)
{
    if (id == m_state.selectedCategoryId())
        return;
    setState(m_state.copyWith({.selectedCategoryId = id}));
    loadInitial();
}

void CatalogNotifier::toggleSpanishOnly()
{
    setState(m_state.copyWith({.spanishOnly = !m_state.spanishOnly()}));
    loadInitial();
}

QCoro::Task<> CatalogNotifier::loadMore()
{
    if (m_state.isLoading() || m_state.isLoadingMore() || !m_state.hasMore())
        co_return;
    QPointer<CatalogNotifier> self(this);
    const quint64 generation = m_generation;
    setState(m_state.copyWith({.isLoadingMore = true}));
    const int page = m_state.currentPage() + 1;
    const int offset = int(m_state.books().size());

    std::optional<QList<AudiobookPtr>> fresh;
    std::optional<Failure> failure;
    try {
        fresh = co_await fetchPage(offset, page);
    } catch (...) {
        failure = Failure::from(std::current_exception());
    }
    if (!self)
        co_return;

    if (fresh) {
        const QList<AudiobookPtr> merged = dedupe(m_state.books(), *fresh);
        co_await cacheBooks(*fresh);
        if (!self)
            co_return;
        if (!isCurrent(generation)) {
            // A page for a list that has since been replaced: only the loading flag is ours to clear.
            setState(m_state.copyWith({.isLoadingMore = false}));
            co_return;
        }
        const bool full = fresh->size() >= pageSize;
        setState(m_state.copyWith(
            {.books = merged, .isLoadingMore = false, .currentPage = page, .hasMore = full}));
        co_return;
    }
    if (!isCurrent(generation)) {
        setState(m_state.copyWith({.isLoadingMore = false}));
        co_return;
    }
    // A further page that fails stops paging until it is retried or the next first-page load.
    setState(m_state.copyWith({.isLoadingMore = false, .hasMore = false}));
    m_notices.report(*failure, [self] {
        if (!self)
            return;
        self->setState(self->m_state.copyWith({.hasMore = true}));
        self->fetchMore();
    });
}

void CatalogNotifier::reload()
{
    loadInitial();
}

void CatalogNotifier::find(const QString& text)
{
    search(text);
}

void CatalogNotifier::retry()
{
    if (m_state.searchQuery().isEmpty())
        loadInitial();
    else
        search(m_state.searchQuery());
}

void CatalogNotifier::fetchMore()
{
    loadMore();
}

QCoro::Task<QList<AudiobookPtr>> CatalogNotifier::loadRecent()
{
    co_return co_await m_librivox.getRecent();
}
