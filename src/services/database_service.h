// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;

// How much of the catalogue cache is kept: rows written within `maxAge`, and of those the newest up to
// `maxBytes` of JSON text. Rows of books the user keeps (a favourite, a position, a book listened to, a
// download, a bookmark) are never pruned.
struct CatalogCacheLimits {
    std::chrono::milliseconds maxAge = std::chrono::hours(24 * 30);
    qint64 maxBytes = 50 * 1024 * 1024;
};

// The SQLite database ("quillora.db"): the catalogue cache and favourites here, and the tables of the
// user's records (see RecordStore). Statements run in order on one worker
// thread that owns the only connection; the UI thread only awaits their results. The file is opened
// by the first operation and stays open until the service is destroyed. Operations that fail throw
// Failure with the database layer's text (or the record reader's, for a stored book that does not
// read back).
//
// Opening checks the user's record tables, or the whole file when the last run did not close it or a
// check found damage; the whole file is checked in the background otherwise, and the catalogue cache
// is pruned. A file that fails its check is moved aside, a new one made, and the records that can
// still be read are copied into it (see database_salvage.h).
class DatabaseService {
public:
    static constexpr int schemaVersion = 9;
    static constexpr int cachedBooksLimit = 100;

    explicit DatabaseService(QString databasesDir, CatalogCacheLimits limits = {});
    ~DatabaseService();

    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    QString filePath() const;

    // Runs `job` on the database thread with the open connection, after every job queued before it.
    QFuture<void> execute(std::function<void(QSqlDatabase&)> job);
    // Waits for a job queued by execute. A job that ends after the service was destroyed fails its
    // waiter as Cancelled instead of handing back: the objects waiting on the database went before it,
    // at teardown.
    QCoro::Task<> finished(QFuture<void> job) const;
    // The same for a job that gives a value.
    template <class T> QCoro::Task<T> query(std::function<T(QSqlDatabase&)> job)
    {
        auto result = std::make_shared<std::optional<T>>();
        const QFuture<void> done =
            execute([job = std::move(job), result](QSqlDatabase& db) { *result = job(db); });
        co_await done;
        co_return std::move(**result);
    }

    // Writes every book, in order, with one shared time stamp, as one transaction: all rows or none.
    QCoro::Task<> cacheBooks(QList<AudiobookPtr> books);
    // The most recently written cached books, newest first, at most `cachedBooksLimit`.
    QCoro::Task<QList<AudiobookPtr>> getCachedBooks();
    QCoro::Task<> addFavorite(AudiobookPtr book);
    QCoro::Task<> removeFavorite(QString bookId);
    QCoro::Task<bool> isFavorite(QString bookId);
    // Every favourite, most recently added first.
    QCoro::Task<QList<AudiobookPtr>> getFavorites();

    // Where the damaged file was kept when this service's open moved it aside; none when the file
    // was whole. Opens the database when it is not yet open.
    QCoro::Task<std::optional<QString>> damagedCopy();

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
