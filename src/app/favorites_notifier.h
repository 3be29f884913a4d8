#pragma once

#include "app/book.h"
#include "app/book_list_model.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class DatabaseService;
class QQmlEngine;
class QJSEngine;

// The favourites state holder: the favourite books as the database holds them, newest first.
class FavoritesNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Favorites)
    QML_SINGLETON
    Q_PROPERTY(BookListModel* books READ books CONSTANT)

public:
    // `favoriteChanged` is told the id of every book whose favourite status a toggle changed.
    explicit FavoritesNotifier(DatabaseService& database, std::function<void(QString)> favoriteChanged = {},
                               QObject* parent = nullptr);

    static FavoritesNotifier* create(QQmlEngine*, QJSEngine*);

    const QList<AudiobookPtr>& state() const { return m_state; }
    BookListModel* books() { return &m_books; }

    // Adds the book when it is not a favourite, removes it otherwise, then reloads the list.
    QCoro::Task<> toggle(AudiobookPtr book);
    Q_INVOKABLE QCoro::QmlTask toggle(const Book& book);

signals:
    void stateChanged();

private:
    QCoro::Task<> _load();
    void setState(QList<AudiobookPtr> books);

    DatabaseService& m_database;
    std::function<void(QString)> m_favoriteChanged;
    QList<AudiobookPtr> m_state;
    BookListModel m_books;
};
