// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/offline_library_model.h"

#include "app/book.h"

#include <QSet>

void OfflineLibraryModel::update(const DownloadState& state, const QHash<QString, AudiobookPtr>& running)
{
    m_state = state;
    m_running = running;
    apply(wantedRows());
}

void OfflineLibraryModel::hide(const QString& bookId)
{
    ++m_hidden[bookId];
    apply(wantedRows());
}

void OfflineLibraryModel::reveal(const QString& bookId)
{
    const auto hidden = m_hidden.find(bookId);
    if (hidden == m_hidden.end())
        return;
    if (--hidden.value() == 0)
        m_hidden.erase(hidden);
    apply(wantedRows());
}

QList<OfflineLibraryModel::Row> OfflineLibraryModel::wantedRows() const
{
    QList<Row> rows;
    QSet<QString> seen;
    auto add = [&](const AudiobookPtr& book) {
        if (!book || seen.contains(book->id) || m_hidden.contains(book->id))
            return;
        seen.insert(book->id);
        const DownloadProgress progress = m_state.progress.value(book->id);
        rows.append({book->id, book, m_state.isDownloading(book->id), m_state.isInterrupted(book->id),
                     progress.done, progress.total});
    };
    for (const AudiobookPtr& book : m_state.downloadedBooks)
        add(book);
    // A running download shows where the book will land once it is downloaded.
    for (const QString& id : m_state.downloadingIds)
        add(m_running.value(id));
    for (const AudiobookPtr& book : m_state.localBooks)
        add(book);
    return rows;
}

void OfflineLibraryModel::apply(const QList<Row>& wanted)
{
    QSet<QString> wantedIds;
    for (const Row& row : wanted)
        wantedIds.insert(row.id);

    // Rows no longer wanted go first, a run of neighbours at a time.
    for (int end = int(m_rows.size()); end > 0;) {
        if (wantedIds.contains(m_rows.at(end - 1).id)) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !wantedIds.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, end - 1);
        m_rows.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // Every row left is wanted: move each into place, refresh it, and insert the new ones between.
    QSet<QString> shown;
    for (const Row& row : std::as_const(m_rows))
        shown.insert(row.id);
    for (int i = 0; i < wanted.size(); ++i) {
        const Row& row = wanted.at(i);
        if (shown.contains(row.id)) {
            if (m_rows.at(i).id != row.id) {
                const int from = rowOf(row.id, i + 1);
                beginMoveRows({}, from, from, {}, i);
                m_rows.move(from, i);
                endMoveRows();
            }
            refresh(i, row);
            continue;
        }
        int end = i + 1;
        while (end < wanted.size() && !shown.contains(wanted.at(end).id))
            ++end;
        beginInsertRows({}, i, end - 1);
        for (int k = i; k < end; ++k)
            m_rows.insert(k, wanted.at(k));
        endInsertRows();
        i = end - 1;
    }
}

void OfflineLibraryModel::refresh(int row, const Row& wanted)
{
    Row& shown = m_rows[row];
    QList<int> roles;
    if (shown.book != wanted.book)
        roles << BookRole;
    if (shown.downloading != wanted.downloading)
        roles << DownloadingRole;
    if (shown.interrupted != wanted.interrupted)
        roles << InterruptedRole;
    if (shown.done != wanted.done || shown.total != wanted.total)
        roles << ProgressDoneRole << ProgressTotalRole;
    if (roles.isEmpty())
        return;
    shown = wanted;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
}

int OfflineLibraryModel::rowOf(const QString& id, int from) const
{
    for (int row = from; row < m_rows.size(); ++row)
        if (m_rows.at(row).id == id)
            return row;
    return -1;
}

int OfflineLibraryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OfflineLibraryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case BookRole:
        return QVariant::fromValue(Book(row.book));
    case BookIdRole:
        return row.id;
    case DownloadingRole:
        return row.downloading;
    case ProgressDoneRole:
        return row.done;
    case ProgressTotalRole:
        return row.total;
    case InterruptedRole:
        return row.interrupted;
    default:
        return {};
    }
}

QHash<int, QByteArray> OfflineLibraryModel::roleNames() const
{
    return {{BookRole, "book"},
            {BookIdRole, "bookId"},
            {DownloadingRole, "downloading"},
            {ProgressDoneRole, "progressDone"},
            {ProgressTotalRole, "progressTotal"},
            {InterruptedRole, "interrupted"}};
}
