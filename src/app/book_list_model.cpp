// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book_list_model.h"

void BookListModel::setBooks(const QList<AudiobookPtr>& books)
{
    const qsizetype shown = m_books.size();
    const bool extendsShown =
        books.size() >= shown && std::equal(m_books.begin(), m_books.end(), books.begin());
    if (extendsShown) {
        if (books.size() == shown)
            return;
        beginInsertRows({}, int(shown), int(books.size() - 1));
        m_books = books;
        endInsertRows();
    } else {
        beginResetModel();
        m_books = books;
        endResetModel();
    }
}

Book BookListModel::at(int row) const
{
    return row >= 0 && row < m_books.size() ? Book(m_books.at(row)) : Book();
}

int BookListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_books.size());
}

QVariant BookListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_books.size())
        return {};
    const AudiobookPtr& book = m_books.at(index.row());
    switch (role) {
    case BookRole:
        return QVariant::fromValue(Book(book));
    case IdRole:
        return book->id;
    case TitleRole:
        return book->title;
    default:
        return {};
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const
{
    return {{BookRole, "book"}, {IdRole, "bookId"}, {TitleRole, "title"}};
}
