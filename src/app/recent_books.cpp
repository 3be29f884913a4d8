// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/recent_books.h"

#include "app/app_root.h"
#include "app/catalog_notifier.h"
#include "records/failure.h"
#include "services/logging.h"

#include <QPointer>
#include <QQmlEngine>
#include <optional>

void RecentBooks::componentComplete()
{
    m_catalog = &AppRoot::of(qmlEngine(this)).catalog();
    reload();
}

void RecentBooks::reload()
{
    if (!m_catalog)
        return;
    setLoading(true);
    fetch(++m_generation);
}

QCoro::Task<> RecentBooks::fetch(quint64 generation)
{
    QPointer<RecentBooks> self(this);
    std::optional<QList<AudiobookPtr>> books;
    try {
        books = co_await m_catalog->loadRecent();
    } catch (...) {
        qCWarning(lcCatalog).noquote()
            << "recent books failed:" << Failure::from(std::current_exception()).detail();
    }
    if (!self || generation != m_generation)
        co_return;
    if (books) {
        setBooks(*books);
        if (!m_loaded) {
            m_loaded = true;
            emit loadedChanged();
        }
    }
    setLoading(false);
}

void RecentBooks::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}
