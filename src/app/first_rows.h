// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

// QML: FirstRows { sourceModel: Catalog.books; limit: 15 } — the first `limit` rows of the source,
// with its roles, following its changes (a row inserted in front pushes the last one out).
class FirstRows : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit FirstRows(QObject* parent = nullptr);

    int limit() const { return m_limit; }
    void setLimit(int limit);
    int count() const { return rowCount(); }

    void setSourceModel(QAbstractItemModel* source) override;

signals:
    void limitChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QList<QMetaObject::Connection> m_sourceConnections;
    int m_limit = 0;
};
