#include "app/favorites_notifier.h"

#include "app/service_graph.h"
#include "services/database_service.h"

#include <QJSEngine>
#include <QPointer>

namespace {
QCoro::Task<> nothing()
{
    co_return;
}
} // namespace

FavoritesNotifier::FavoritesNotifier(DatabaseService& database, std::function<void(QString)> favoriteChanged,
                                     QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_favoriteChanged(std::move(favoriteChanged))
{
    // Started without waiting; until it ends the list is empty.
    _load();
}

FavoritesNotifier* FavoritesNotifier::create(QQmlEngine*, QJSEngine*)
{
    ServiceGraph* graph = ServiceGraph::current();
    FavoritesNotifier* notifier = graph ? &graph->favorites() : nullptr;
    if (notifier)
        QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

void FavoritesNotifier::setState(QList<AudiobookPtr> books)
{
    m_state = std::move(books);
    m_books.setBooks(m_state);
    emit stateChanged();
}

QCoro::Task<> FavoritesNotifier::_load()
{
    QPointer<FavoritesNotifier> self(this);
    QList<AudiobookPtr> favorites;
    try {
        favorites = co_await m_database.getFavorites();
    } catch (...) {
        // An unreadable favourites table shows as no favourites.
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
    co_await _load();
    if (self && m_favoriteChanged)
        m_favoriteChanged(id);
}

QCoro::QmlTask FavoritesNotifier::toggle(const Book& book)
{
    if (!book.valid())
        return nothing();
    return toggle(book.record());
}
