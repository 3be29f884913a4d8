// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"
#include "records/audiobook.h"
#include "services/record_store.h"

#include "app/counted_list_model.h"

#include <QtQml/qqmlregistration.h>

// A bookmark as the app holds it: its stored row and the book read from it.
struct BookmarkEntry {
    StoredBookmark stored;
    AudiobookPtr book;
};

// A list of bookmarks for QML views, each row with its time, chapter, note and date written out, and
// whether it is the first of its book's rows (where a list of several books names the book).
class BookmarkListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Bookmark lists come from Bookmarks")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        BookRole,
        ChapterTitleRole,
        TimeRole,
        NoteRole,
        DateRole,
        FirstOfBookRole,
    };

    using CountedListModel::CountedListModel;

    void setEntries(const QList<BookmarkEntry>& entries);
    const QList<BookmarkEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<BookmarkEntry> m_entries;
};
