// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book_list_model.h"
#include "app/catalog_state.h"
#include "records/failure.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ArchiveApi;
class DatabaseService;
class LibrivoxApi;
class Notices;
class QJSEngine;
class QQmlEngine;

// The catalogue behind the home and explore screens. In Spanish-only mode pages come from the
// Internet Archive, otherwise from LibriVox by title or by genre. Pages hold 50 books; every fetched
// page is written to the catalogue cache before it is shown, and a first page that cannot be fetched
// falls back to the cache.
//
// Overlapping operations are not cancelled. Each first-page load (loadInitial, search) starts a new
// generation; an answer that arrives after a newer generation has started is still cached but no
// longer changes what is shown, so a slow answer for an earlier category, mode or search text can
// never replace the list for the current one.
class CatalogNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Catalog)
    QML_SINGLETON
    Q_PROPERTY(CatalogState state READ state NOTIFY stateChanged)
    Q_PROPERTY(BookListModel* books READ books CONSTANT)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    // The search field's text, kept here so that every field built anew (a layout or tab switch)
    // shows it. Typing changes only this; the next first-page load searches for it.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    static constexpr int pageSize = 50;

    // A failure the screens do not show in the list (a later page, a first page replaced by the
    // cache) goes to `notices`.
    CatalogNotifier(LibrivoxApi& librivox, ArchiveApi& archive, DatabaseService& database, Notices& notices);

    static CatalogNotifier* create(QQmlEngine* engine, QJSEngine*);

    const CatalogState& state() const { return m_state; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    LibrivoxApi& librivoxApi() const { return m_librivox; }
    ArchiveApi& archiveApi() const { return m_archive; }
    DatabaseService& databaseService() const { return m_database; }
    // The state's books as a list model; appended pages add rows, other changes reset it.
    BookListModel* books() { return &m_books; }
    // The categories as {id, label}, in the order of the explore screen's strip.
    static QVariantList categories();

    // Reloads the first page for the current mode, category and search text (the field's, which
    // becomes the state's query).
    QCoro::Task<> loadInitial();
    // Loads the first page for a new search text (kept as typed); a failure shows, with no fallback.
    QCoro::Task<> search(QString text);
    // Appends the next page, without books already shown. Does nothing while a page is loading or
    // when no further page is expected.
    QCoro::Task<> loadMore();
    // The recently added LibriVox books; changes nothing and caches nothing.
    QCoro::Task<QList<AudiobookPtr>> loadRecent();

    // For screens. `reload` sets the state loading before it returns; the state follows the load.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void find(const QString& text);
    Q_INVOKABLE void fetchMore();
    // Asks again for a first page that failed: the search for the query in force, else the first page
    // with its fallback to the cache.
    Q_INVOKABLE void retry();

    // These start a reload and return without waiting for it.
    Q_INVOKABLE void selectCategory(QString id);
    Q_INVOKABLE void toggleSpanishOnly();

    // The shown books followed by the fresh ones whose id is not among them.
    static QList<AudiobookPtr> dedupe(const QList<AudiobookPtr>& shown, const QList<AudiobookPtr>& fresh);

signals:
    void stateChanged();
    void searchTextChanged();

private:
    QCoro::Task<QList<AudiobookPtr>> fetchPage(int offset, int page);
    // Fetches the first page and shows it once it is cached. Gives the failure when the fetch failed
    // for the current generation; nothing when the page was shown, the answer is out of date or the
    // notifier is gone.
    QCoro::Task<std::optional<Failure>> showFirstPage(quint64 generation);
    QCoro::Task<> cacheBooks(QList<AudiobookPtr> books);
    QCoro::Task<QList<AudiobookPtr>> cachedBooks();
    // Begins a new generation of first-page loads and gives its number.
    quint64 startGeneration() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    void setState(CatalogState state);

    LibrivoxApi& m_librivox;
    ArchiveApi& m_archive;
    DatabaseService& m_database;
    Notices& m_notices;
    CatalogState m_state;
    QString m_searchText;
    BookListModel m_books;
    quint64 m_generation = 0;
};
