// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/download_state.h"

#include "app/counted_list_model.h"

#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The downloads screen's list: one row per book id, the downloaded books first, then the running
// downloads of books not downloaded yet (in the order they started), then the device books. Each new
// state changes only the rows that differ, so a row keeps its delegate while its book downloads,
// finishes and moves; a progress report changes only that row's progress roles. A book whose
// deletion runs is hidden until the deletion ends.
class OfflineLibraryModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The offline library is the downloads' own")

public:
    enum Role {
        BookRole = Qt::UserRole + 1,
        BookIdRole,
        DownloadingRole,
        ProgressDoneRole,
        ProgressTotalRole,
        InterruptedRole
    };
    Q_ENUM(Role)

    using CountedListModel::CountedListModel;

    // Brings the rows in line with `state`; `running` holds the record of each running download.
    void update(const DownloadState& state, const QHash<QString, AudiobookPtr>& running);
    // Takes the book's row out until `reveal`, whatever the state holds. Hiding twice needs two reveals.
    void hide(const QString& bookId);
    void reveal(const QString& bookId);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString id;
        AudiobookPtr book;
        bool downloading = false;
        bool interrupted = false; // a downloaded book that misses chapters, not downloading
        int done = 0;
        int total = 0;
    };

    QList<Row> wantedRows() const;
    void apply(const QList<Row>& wanted);
    // Replaces the row's values, telling views about the roles that changed.
    void refresh(int row, const Row& wanted);
    int rowOf(const QString& id, int from) const;

    DownloadState m_state;
    QHash<QString, AudiobookPtr> m_running;
    QHash<QString, int> m_hidden;
    QList<Row> m_rows;
};
