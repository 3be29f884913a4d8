// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/catalog_state.h"

CatalogState CatalogState::copyWith(const CatalogStateChange& change) const
{
    CatalogState copy = *this;
    if (change.books)
        copy.m_books = *change.books;
    if (change.isLoading)
        copy.m_isLoading = *change.isLoading;
    if (change.isLoadingMore)
        copy.m_isLoadingMore = *change.isLoadingMore;
    if (change.clearError)
        copy.m_error.reset();
    else if (change.error)
        copy.m_error = change.error;
    if (change.spanishOnly)
        copy.m_spanishOnly = *change.spanishOnly;
    if (change.searchQuery)
        copy.m_searchQuery = *change.searchQuery;
    if (change.selectedCategoryId)
        copy.m_selectedCategoryId = *change.selectedCategoryId;
    if (change.currentPage)
        copy.m_currentPage = *change.currentPage;
    if (change.hasMore)
        copy.m_hasMore = *change.hasMore;
    return copy;
}
