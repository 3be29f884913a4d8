// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/bookmark_list_model.h"

#include "app/format.h"

void BookmarkListModel::setEntries(const QList<BookmarkEntry>& entries)
{
    resetRows(m_entries, entries);
}

int BookmarkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const BookmarkEntry& entry = m_entries.at(index.row());
    const StoredBookmark& mark = entry.stored;
    switch (role) {
    case IdRole:
        return int(mark.id);
    case BookRole:
        return QVariant::fromValue(Book(entry.book));
    case ChapterTitleRole:
        return mark.chapterTitle;
    case TimeRole:
        return formatClock(mark.positionMs - mark.chapterStartMs);
    case NoteRole:
        return mark.note;
    case DateRole:
        return formatDateTime(mark.createdAt);
    case FirstOfBookRole:
        return index.row() == 0 || m_entries.at(index.row() - 1).stored.bookId != mark.bookId;
    default:
        return {};
    }
}

QHash<int, QByteArray> BookmarkListModel::roleNames() const
{
    return {
        {IdRole, "bookmarkId"}, {BookRole, "book"}, {ChapterTitleRole, "chapterTitle"}, {TimeRole, "time"},
        {NoteRole, "note"},     {DateRole, "date"}, {FirstOfBookRole, "firstOfBook"}};
}
