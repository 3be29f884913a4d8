// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"

#include "app/counted_list_model.h"

#include <QtQml/qqmlregistration.h>

// A list of books for QML views. A new list that only extends the current one appends rows, so the
// rows already shown keep their delegates.
class BookListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Book lists come from the state holders")

public:
    enum Role { BookRole = Qt::UserRole + 1, IdRole, TitleRole };

    using CountedListModel::CountedListModel;

    void setBooks(const QList<AudiobookPtr>& books);
    const QList<AudiobookPtr>& books() const { return m_books; }

    Q_INVOKABLE Book at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<AudiobookPtr> m_books;
};
