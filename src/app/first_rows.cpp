// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/first_rows.h"

FirstRows::FirstRows(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, changed, this, &FirstRows::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &FirstRows::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &FirstRows::countChanged);
}

void FirstRows::setLimit(int limit)
{
    if (limit == m_limit)
        return;
    m_limit = limit;
    invalidateRowsFilter();
    emit limitChanged();
}

void FirstRows::setSourceModel(QAbstractItemModel* source)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    QSortFilterProxyModel::setSourceModel(source);
    if (!source)
        return;
    // The base filters only the rows that arrive; the rows an insertion or removal shifts across the
    // limit are filtered again once it has handled the change.
    const auto refilter = [this] { invalidateRowsFilter(); };
    m_sourceConnections = {
        connect(source, &QAbstractItemModel::rowsInserted, this, refilter),
        connect(source, &QAbstractItemModel::rowsRemoved, this, refilter),
        connect(source, &QAbstractItemModel::rowsMoved, this, refilter),
        connect(source, &QAbstractItemModel::layoutChanged, this, refilter),
    };
}

bool FirstRows::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return !sourceParent.isValid() && sourceRow < m_limit;
}
