// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/book_category.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The fields a copy of a catalogue state replaces; a field left empty keeps its value. `error` can
// only be removed through `clearError`, which also wins over a given `error`.
struct CatalogStateChange {
    std::optional<QList<AudiobookPtr>> books = std::nullopt;
    std::optional<bool> isLoading = std::nullopt;
    std::optional<bool> isLoadingMore = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<bool> spanishOnly = std::nullopt;
    std::optional<QString> searchQuery = std::nullopt;
    std::optional<QString> selectedCategoryId = std::nullopt;
    std::optional<int> currentPage = std::nullopt;
    std::optional<bool> hasMore = std::nullopt;
    bool clearError = false;
};

// What the home and explore screens show of the catalogue: the books, the loading flags, the browsing
// choices and the paging position. Immutable; a change is a copy. QML reads the books through the
// holder's list model, and everything else here.
class CatalogState {
    Q_GADGET
    QML_VALUE_TYPE(catalogState)
    Q_PROPERTY(bool isLoading READ isLoading)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(bool spanishOnly READ spanishOnly)
    Q_PROPERTY(QString searchQuery READ searchQuery)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId)
    Q_PROPERTY(int currentPage READ currentPage)
    Q_PROPERTY(bool hasMore READ hasMore)

public:
    // The initial state: no books, nothing loading, Spanish only, no search, every category, page 1,
    // more pages expected.
    CatalogState() = default;

    const QList<AudiobookPtr>& books() const { return m_books; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    bool spanishOnly() const { return m_spanishOnly; }
    const QString& searchQuery() const { return m_searchQuery; }
    const QString& selectedCategoryId() const { return m_selectedCategoryId; }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }

    // The chosen category; an id outside the table counts as "all".
    const BookCategory& selectedCategory() const { return BookCategory::byId(m_selectedCategoryId); }

    CatalogState copyWith(const CatalogStateChange& change) const;

private:
    QList<AudiobookPtr> m_books;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    std::optional<QString> m_error;
    bool m_spanishOnly = true;
    QString m_searchQuery;
    QString m_selectedCategoryId = QStringLiteral("all");
    int m_currentPage = 1;
    bool m_hasMore = true;
};
