// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/favorites_notifier.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "records/failure.h"
#include "services/database_service.h"
#include "services/logging.h"

#include <QJSEngine>
#include <QPointer>

FavoritesNotifier::FavoritesNotifier(DatabaseService& database, Notices& notices,
                                     std::function<void(QString)> favoriteChanged, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_notices(notices)
    , m_favoriteChanged(std::move(favoriteChanged))
{}

FavoritesNotifier* FavoritesNotifier::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).favorites();
}

void FavoritesNotifier::setState(QList<AudiobookPtr> books)
{
    m_state = std::move(books);
    m_books.setBooks(m_state);
    emit stateChanged();
}

QCoro::Task<> FavoritesNotifier::load()
{
    QPointer<FavoritesNotifier> self(this);
    QList<AudiobookPtr> favorites;
    try {
        favorites = co_await m_database.getFavorites();
    } catch (const Failure& failure) {
        qCWarning(lcDatabase).noquote() << "could not read the favourites:" << failure.detail();
        favorites.clear();
    }
    if (self)
        setState(favorites);
}

QCoro::Task<> FavoritesNotifier::toggle(AudiobookPtr book)
{
    QPointer<FavoritesNotifier> self(this);
    const QString id = book->id;
    if (co_await m_database.isFavorite(id))
        co_await m_database.removeFavorite(id);
    else
        co_await m_database.addFavorite(book);
    if (!self)
        co_return;
    co_await load();
    if (self && m_favoriteChanged)
        m_favoriteChanged(id);
}

void FavoritesNotifier::toggle(const Book& book)
{
    if (!book.valid())
        return;
    reportFailures(toggle(book.record()), m_notices, [this, book] { toggle(book); });
}
