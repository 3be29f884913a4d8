#pragma once

#include "app/book.h"
#include "records/audiobook.h"
#include "services/record_store.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// A bookmark as the app holds it: its stored row and the book read from it.
struct BookmarkEntry {
    StoredBookmark stored;
    AudiobookPtr book;
};

// A list of bookmarks for QML views, each row with its time, chapter, note and date written out, and
// whether it is the first of its book's rows (where a list of several books names the book).
class BookmarkListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Bookmark lists come from Bookmarks")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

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

    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<BookmarkEntry>& entries);
    const QList<BookmarkEntry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<BookmarkEntry> m_entries;
};
