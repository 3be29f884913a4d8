// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// A list model whose number of rows QML can bind to: `count` is announced whenever rows come or go,
// however the subclass changes them.
class CountedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CountedListModel(QObject* parent = nullptr);

    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Replaces every row of a model over `rows` with `replacement`.
    template <typename List> void resetRows(List& rows, const List& replacement)
    {
        beginResetModel();
        rows = replacement;
        endResetModel();
    }

private:
    void announceCount();

    int m_announcedCount = 0;
};
