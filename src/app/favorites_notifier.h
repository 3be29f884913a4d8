// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"
#include "app/book_list_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class DatabaseService;
class Notices;
class QQmlEngine;
class QJSEngine;

// The favourites state holder: the favourite books as the database holds them, newest first.
class FavoritesNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Favorites)
    QML_SINGLETON
    Q_PROPERTY(BookListModel* books READ books CONSTANT)

public:
    // `favoriteChanged` is told the id of every book whose favourite status a toggle changed; a toggle
    // that fails is a notice.
    FavoritesNotifier(DatabaseService& database, Notices& notices,
                      std::function<void(QString)> favoriteChanged = {}, QObject* parent = nullptr);

    static FavoritesNotifier* create(QQmlEngine* engine, QJSEngine*);

    // Reads the favourites; until then the list is empty, and an unreadable table shows as empty.
    QCoro::Task<> load();

    const QList<AudiobookPtr>& state() const { return m_state; }
    BookListModel* books() { return &m_books; }

    // Adds the book when it is not a favourite, removes it otherwise, then reloads the list.
    QCoro::Task<> toggle(AudiobookPtr book);
    Q_INVOKABLE void toggle(const Book& book);

signals:
    void stateChanged();

private:
    void setState(QList<AudiobookPtr> books);

    DatabaseService& m_database;
    Notices& m_notices;
    std::function<void(QString)> m_favoriteChanged;
    QList<AudiobookPtr> m_state;
    BookListModel m_books;
};
