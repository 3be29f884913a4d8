// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/counted_list_model.h"

CountedListModel::CountedListModel(QObject* parent)
    : QAbstractListModel(parent)
{
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, changed, this, &CountedListModel::announceCount);
    connect(this, &QAbstractItemModel::modelReset, this, &CountedListModel::announceCount);
}

void CountedListModel::announceCount()
{
    if (count() == m_announcedCount)
        return;
    m_announcedCount = count();
    emit countChanged();
}
