// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/database_service.h"

#include "records/failure.h"
#include "services/database_salvage.h"
#include "services/logging.h"
#include "services/sql_steps.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <coroutine>
#include <optional>

namespace {

using sql::fail;
using sql::prepared;
using sql::run;
using sql::Transaction;

const QString fileName = QStringLiteral("quillora.db");

std::atomic<quint64> connectionCounter{0};

// Every row's "data" read back as a book, in the select's order; one row that does not read back
// fails the whole read.
QList<AudiobookPtr> readBooks(QSqlQuery& query)
{
    QList<AudiobookPtr> books;
    while (query.next())
        books.append(Audiobook::fromJsonText(query.value(0).toString()));
    if (query.lastError().isValid())
        fail(query.lastError());
    return books;
}

// What a look at a freshly opened file found.
struct Check {
    enum class Verdict {
        Whole,   // ready for its schema steps
        Damaged, // to be moved aside
        Refused, // left as it is: of a newer version, or not readable now (locked, an I/O error)
    };
    Verdict verdict = Verdict::Whole;
    QString text;
    int version = 0;
};

// SQLite's own verdicts on a file's contents; any other error says nothing of them.
bool isDamage(const QSqlError& error)
{
    constexpr int corrupt = 11;      // SQLITE_CORRUPT
    constexpr int notADatabase = 26; // SQLITE_NOTADB
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == corrupt || code == notADatabase;
}

Check failed(const QSqlError& error)
{
    return {isDamage(error) ? Check::Verdict::Damaged : Check::Verdict::Refused, error.text()};
}

// The tables of the user's records: small whatever the size of the cache, and checked at every open.
const QStringList recordTables = {
    QStringLiteral("favorites"),
    QStringLiteral("progress"),
    QStringLiteral("listening"),
    QStringLiteral("downloaded_books"),
    QStringLiteral("downloaded_chapters"),
    QStringLiteral("bookmarks"),
    QStringLiteral("imports"),
};

// The lines of an integrity check that report a problem.
std::optional<QSqlError> problemsOf(QSqlQuery& query, const QString& pragma, QStringList& problems)
{
    if (!query.exec(pragma))
        return query.lastError();
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line != QLatin1String("ok"))
            problems.append(line);
    }
    if (query.lastError().isValid())
        return query.lastError();
    query.finish();
    return std::nullopt;
}

// Reads a file's schema version and checks it: the user's record tables only, or every page when
// `whole`. Nothing is written.
Check checkFile(QSqlDatabase& db, bool whole)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return failed(query.lastError());
    const int version = query.value(0).toInt();
    query.finish();
    if (version < 0 || version > DatabaseService::schemaVersion)
        return {Check::Verdict::Refused,
                QStringLiteral("unsupported database schema version %1 (expected %2)")
                    .arg(version)
                    .arg(DatabaseService::schemaVersion)};

    QStringList pragmas;
    if (whole) {
        pragmas.append(QStringLiteral("PRAGMA quick_check"));
    } else {
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            return failed(query.lastError());
        while (query.next())
            if (recordTables.contains(query.value(0).toString()))
                pragmas.append(QStringLiteral("PRAGMA quick_check(%1)").arg(query.value(0).toString()));
        if (query.lastError().isValid())
            return failed(query.lastError());
        query.finish();
    }
    QStringList problems;
    for (const QString& pragma : pragmas)
        if (const std::optional<QSqlError> error = problemsOf(query, pragma, problems))
            return failed(*error);
    if (!problems.isEmpty())
        return {Check::Verdict::Damaged, problems.join(QLatin1Char('\n'))};
    return {Check::Verdict::Whole, QString(), version};
}

// A new file's page size: one position save writes one page to the log.
constexpr int pageSize = 4096;

// Brings a checked file at `version` to the current schema, creating it when it is new. Gives the
// failure's text, or nothing when the database is ready.
std::optional<QString> prepareSchema(QSqlDatabase& db, int version)
{
    QSqlQuery query(db);
    if (version == DatabaseService::schemaVersion)
        return std::nullopt;

    // Version 1 held the catalogue cache and the favourites; version 2 adds the listening positions,
    // the download records and the device-scan result beside them; version 3 the books listened to;
    // version 4 what was read from the device books' files; version 5 the bookmarks; version 6 the
    // chapter marks found in the files of the books listened to, and where a bookmark's chapter
    // starts in its file; version 7 what each scanned book was made from; version 8 the cache's index
    // by age, for its newest rows and its pruning; version 9 whether each book listened to is
    // levelled.
    // Each step leaves what the earlier ones made as it is.
    QStringList statements;
    if (version == 0) {
        // Takes effect only while the file is empty.
        query.exec(QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
        statements = {
            QStringLiteral("CREATE TABLE catalog_cache (id TEXT PRIMARY KEY, data TEXT NOT NULL, "
                           "cached_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE favorites (book_id TEXT PRIMARY KEY, data TEXT NOT NULL, "
                           "added_at INTEGER NOT NULL)"),
        };
    }
    if (version <= 1)
        statements += {
            // One listening position per book: its PlaybackProgress JSON.
            QStringLiteral("CREATE TABLE progress (book_id TEXT PRIMARY KEY, data TEXT NOT NULL)"),
            // Downloaded books in the order their first chapter completed: the title, the book's JSON, the
            // chapter list's JSON (each absent when never written) and the folder, below the download root,
            // that holds the book's files.
            QStringLiteral("CREATE TABLE downloaded_books (book_id TEXT PRIMARY KEY, position INTEGER NOT "
                           "NULL, title TEXT, data TEXT, chapters TEXT, folder TEXT)"),
            // Each downloaded chapter's file: relative to the download root, or absolute when it lies
            // outside it.
            QStringLiteral(
                "CREATE TABLE downloaded_chapters (book_id TEXT NOT NULL, chapter_id TEXT NOT NULL, "
                "file TEXT NOT NULL, PRIMARY KEY (book_id, chapter_id)) WITHOUT ROWID"),
            // The last device scan, one row per book in result order: the book's JSON and its chapters'.
            QStringLiteral("CREATE TABLE scanned_books (position INTEGER PRIMARY KEY, book_id TEXT NOT NULL, "
                           "data TEXT NOT NULL, chapters TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX scanned_books_by_id ON scanned_books (book_id)"),
            // One-off imports already done, by name.
            QStringLiteral("CREATE TABLE imports (name TEXT PRIMARY KEY)"),
        };
    if (version <= 2)
        statements += {
            // Every book loaded for listening: its JSON and its chapter list's (with the durations the
            // engine found), the speed chosen for it (none: the default speed), whether it was
            // finished, and when it was last loaded, in milliseconds since the epoch.
            QStringLiteral(
                "CREATE TABLE listening (book_id TEXT PRIMARY KEY, data TEXT NOT NULL, chapters TEXT "
                "NOT NULL, speed REAL, finished INTEGER NOT NULL DEFAULT 0, played_at INTEGER NOT NULL)"),
        };
    if (version <= 3)
        statements += {
            // What was read from each audio file of the device books: its size and modification time
            // when read, so a later scan reads only the files that changed, its tags and the file name
            // of its embedded picture in the covers folder.
            QStringLiteral(
                "CREATE TABLE device_files (path TEXT PRIMARY KEY, size INTEGER NOT NULL, modified "
                "INTEGER NOT NULL, album TEXT, album_artist TEXT, artist TEXT, title TEXT, cover TEXT) "
                "WITHOUT ROWID"),
        };
    if (version <= 4)
        statements += {
            // The user's bookmarks: the book's JSON, so that the book can be played again whatever
            // else is kept of it, the chapter (its file's index and id, and its title when marked),
            // the position in the file in milliseconds, the note (empty for none) and when the mark
            // was made, in milliseconds since the epoch.
            QStringLiteral("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, book_id TEXT NOT NULL, data "
                           "TEXT NOT NULL, chapter_index INTEGER NOT NULL, chapter_id TEXT NOT NULL, "
                           "chapter_title TEXT NOT NULL, position_ms INTEGER NOT NULL, note TEXT NOT NULL, "
                           "created_at INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX bookmarks_by_book ON bookmarks (book_id)"),
        };
    if (version <= 5)
        statements += {
            // The chapter marks found in a book's files, as JSON by file id; none until some are found.
            QStringLiteral("ALTER TABLE listening ADD COLUMN marks TEXT"),
            // Where the marked chapter starts in its file, in milliseconds: after 0 for an inner chapter.
            QStringLiteral("ALTER TABLE bookmarks ADD COLUMN chapter_start_ms INTEGER NOT NULL DEFAULT 0"),
        };
    if (version <= 6)
        statements += {
            // Each scanned book's folder and what the scan found in it, so that a later scan finding the
            // same leaves its row alone (none in rows an older version wrote, which are written again).
            QStringLiteral("ALTER TABLE scanned_books ADD COLUMN folder TEXT"),
            QStringLiteral("ALTER TABLE scanned_books ADD COLUMN source TEXT"),
        };
    if (version <= 7)
        statements += QStringLiteral("CREATE INDEX catalog_cache_by_time ON catalog_cache (cached_at)");
    if (version <= 8)
        // Whether the loudness of a book listened to is levelled: 1 or 0 when chosen for it, none for
        // the default.
        statements += QStringLiteral("ALTER TABLE listening ADD COLUMN level_volume INTEGER");
    statements += QStringLiteral("PRAGMA user_version = %1").arg(DatabaseService::schemaVersion);
    if (!db.transaction())
        return db.lastError().text();
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            const QString text = query.lastError().text();
            query.finish();
            db.rollback();
            return text;
        }
    }
    if (!db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        return text;
    }
    return std::nullopt;
}

// Settings of the connection, applied once the file has passed its checks. With write-ahead logging
// and normal syncing a commit appends to the log without waiting for the disk; the file stays
// consistent when the process is killed, and at worst the last commits before a power cut are lost,
// which suits a cache, a favourites list and a position saved every few seconds. The log is copied
// back into the file after 1,000 pages, SQLite's default: while a book plays that is one page per
// thousand saves. Reads go through a memory map, which spares a copy of every page read. No setting
// is a failure when the file system refuses it.
void tune(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    query.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
    query.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
}

// Cache rows that no record of the user's refers to: only these are pruned.
const QString prunable = QStringLiteral(
    "id NOT IN (SELECT book_id FROM favorites) AND id NOT IN (SELECT book_id FROM progress) AND "
    "id NOT IN (SELECT book_id FROM listening) AND id NOT IN (SELECT book_id FROM downloaded_books) AND "
    "id NOT IN (SELECT book_id FROM bookmarks)");

// Removes the cache rows written at or before `before` (milliseconds since the epoch).
void pruneCache(QSqlDatabase& db, qint64 before)
{
    QSqlQuery remove =
        prepared(db, QStringLiteral("DELETE FROM catalog_cache WHERE cached_at <= ? AND ") + prunable);
    remove.bindValue(0, before);
    run(remove);
}

// The time stamp at and before which the cache, read newest first, holds more than `maxBytes` of
// JSON text; none when it holds less. Reads every row.
std::optional<qint64> sizeCutoff(const QSqlDatabase& db, qint64 maxBytes)
{
    QSqlQuery select = prepared(
        db, QStringLiteral("SELECT cached_at, length(data) FROM catalog_cache ORDER BY cached_at DESC"));
    run(select);
    qint64 total = 0;
    while (select.next()) {
        total += select.value(1).toLongLong();
        if (total > maxBytes)
            return select.value(0).toLongLong();
    }
    sql::checkEnd(select);
    return std::nullopt;
}

// A file made with larger pages (16 KB and 64 KB, by earlier versions) is rebuilt with small ones,
// after its cache is pruned to its limits, so that a position save writes one small page. The
// rebuild needs room for a copy of the file: when it fails the file keeps its pages until a later
// open tries again.
void shrinkPages(QSqlDatabase& db, const CatalogCacheLimits& limits)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA page_size")) || !query.next() ||
        query.value(0).toInt() <= pageSize)
        return;
    query.finish();
    if (const std::optional<qint64> cutoff = sizeCutoff(db, limits.maxBytes))
        pruneCache(db, *cutoff);
    // The page size of a file in write-ahead mode cannot change.
    query.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    query.exec(QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
    if (!query.exec(QStringLiteral("VACUUM")))
        qCWarning(lcDatabase).noquote()
            << "could not rebuild the database with small pages:" << query.lastError().text();
}

} // namespace

struct DatabaseService::Worker {
    QString directory;
    QString path;
    QString connectionName;
    CatalogCacheLimits limits;
    QThread thread;
    QObject* context = nullptr; // lives on `thread`; jobs are queued to it
    std::atomic<quint64> posted{0};
    // The check and the size pruning that follow the open, on the shared thread pool.
    QFuture<void> afterOpen;
    QMutex closingLock;
    bool closing = false; // guarded by closingLock

    // Only touched on the worker thread.
    QSqlDatabase db;
    bool isOpen = false;
    // After a failed open: the jobs posted up to then share that failure instead of opening again.
    std::optional<quint64> failedUpTo;
    std::optional<Failure> openFailure;
    // Where the open moved a damaged file.
    std::optional<QString> damagedCopy;

    // Left by a whole-file check that found damage, so that the next open checks the whole file
    // before anything else reads it.
    QString damageMarker() const { return path + QStringLiteral(".check"); }

    QSqlDatabase& database(quint64 ticket)
    {
        if (isOpen)
            return db;
        if (failedUpTo && ticket <= *failedUpTo)
            throw *openFailure;
        try {
            open();
        } catch (const Failure& failure) {
            failedUpTo = posted.load();
            openFailure = failure;
            throw;
        }
        failedUpTo.reset();
        return db;
    }

    // Opens the file as `db` and checks it; gives what the check found. A connection that could not be
    // opened, or a file that is not whole, leaves no connection behind.
    Check openChecked(bool whole)
    {
        Check check;
        {
            QSqlDatabase candidate = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            candidate.setDatabaseName(path);
            if (!candidate.open())
                check = {Check::Verdict::Refused, candidate.lastError().text()};
            else
                check = checkFile(candidate, whole);
            if (check.verdict == Check::Verdict::Whole)
                db = candidate;
            else
                candidate.close();
        }
        if (check.verdict != Check::Verdict::Whole)
            QSqlDatabase::removeDatabase(connectionName);
        return check;
    }

    static void prune(QSqlDatabase& connection, qint64 before)
    {
        try {
            pruneCache(connection, before);
        } catch (const Failure& failure) {
            qCWarning(lcDatabase).noquote() << "could not prune the catalogue cache:" << failure.detail();
        }
    }

    void open()
    {
        QDir().mkpath(directory);
        // A log left beside the file: the last run ended without closing it (a crash, a power cut).
        const bool whole =
            QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(damageMarker());
        Check check = openChecked(whole);
        std::optional<QString> copy;
        if (check.verdict == Check::Verdict::Damaged) {
            copy = database_salvage::moveAside(path, QDateTime::currentDateTime());
            if (!copy)
                throw Failure::of(Failure::Kind::Database,
                                  check.text + QStringLiteral(" (the file could not be moved aside)"));
            qCWarning(lcDatabase).noquote()
                << "the database failed its check, kept as" << *copy << ":" << check.text;
            check = openChecked(false);
        }
        if (check.verdict != Check::Verdict::Whole)
            throw Failure::of(Failure::Kind::Database, check.text);
        if (const std::optional<QString> problem = prepareSchema(db, check.version)) {
            close();
            throw Failure::of(Failure::Kind::Database, *problem);
        }
        if (copy) {
            const int rows = database_salvage::copyRecords(*copy, db);
            qCInfo(lcDatabase) << "copied" << rows << "records from the damaged database";
        }
        if (whole || copy)
            QFile::remove(damageMarker());
        try {
            shrinkPages(db, limits);
        } catch (const Failure& failure) {
            qCWarning(lcDatabase).noquote() << "could not prune the catalogue cache:" << failure.detail();
        }
        tune(db);
        prune(db, QDateTime::currentMSecsSinceEpoch() - limits.maxAge.count());
        isOpen = true;
        damagedCopy = copy;
        afterOpen = startAfterOpen(!whole && !copy);
    }

    // Checks every page of the file, unless the open did (`check`), and prunes the cache to its size
    // limit, through a read-only connection of its own on the shared pool, so that neither holds up
    // the jobs queued meanwhile. Damage found leaves the marker for the next open.
    QFuture<void> startAfterOpen(bool check)
    {
        const QMutexLocker lock(&closingLock);
        if (closing)
            return {};
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QThreadPool::globalInstance()->start([this, promise, check] {
            const QString name = connectionName + QStringLiteral("-check");
            std::optional<qint64> cutoff;
            {
                QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                reader.setDatabaseName(path);
                reader.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
                if (reader.open()) {
                    const Check found = check ? checkFile(reader, true) : Check();
                    if (found.verdict == Check::Verdict::Damaged) {
                        qCWarning(lcDatabase).noquote() << "the database failed its check:" << found.text;
                        QFile(damageMarker()).open(QIODevice::WriteOnly);
                    }
                    try {
                        cutoff = sizeCutoff(reader, limits.maxBytes);
                    } catch (const Failure& failure) {
                        qCWarning(lcDatabase).noquote()
                            << "could not measure the catalogue cache:" << failure.detail();
                    }
                }
                reader.close();
            }
            QSqlDatabase::removeDatabase(name);
            {
                const QMutexLocker lock(&closingLock);
                if (cutoff && !closing)
                    post<void>([before = *cutoff](QSqlDatabase& connection) { prune(connection, before); });
            }
            // Last: once finished, the service may be torn down, its lock with it.
            promise->finish();
        });
        return promise->future();
    }

    void close()
    {
        if (isOpen)
            db.close();
        db = QSqlDatabase();
        isOpen = false;
        QSqlDatabase::removeDatabase(connectionName);
    }

    // Queues `job` behind every job posted before it; its value or failure arrives through the future.
    template <class T, class Job> QFuture<T> post(Job job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        const quint64 ticket = ++posted;
        QMetaObject::invokeMethod(
            context,
            [this, ticket, promise, job = std::move(job)]() mutable {
                try {
                    QSqlDatabase& connection = database(ticket);
                    if constexpr (std::is_void_v<T>)
                        job(connection);
                    else
                        promise->addResult(job(connection));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }
};

DatabaseService::DatabaseService(QString databasesDir, CatalogCacheLimits limits)
    : m_worker(std::make_unique<Worker>())
{
    m_worker->directory = databasesDir;
    m_worker->limits = limits;
    m_worker->path = QDir(databasesDir).filePath(fileName);
    m_worker->connectionName = QStringLiteral("quillora-db-%1").arg(++connectionCounter);
    m_worker->thread.setObjectName(QStringLiteral("quillora-database"));
    m_worker->context = new QObject;
    m_worker->context->moveToThread(&m_worker->thread);
    m_worker->thread.start();
}

DatabaseService::~DatabaseService()
{
    *m_alive = false;
    Worker* worker = m_worker.get();
    QThread* owner = QThread::currentThread();
    {
        // From here the work after the open queues nothing more.
        const QMutexLocker lock(&worker->closingLock);
        worker->closing = true;
    }
    // Runs after every job already queued, so pending writes still land.
    QMetaObject::invokeMethod(
        worker->context,
        [worker, owner] {
            // Its reader goes first, so that closing the file can fold the log back into it.
            worker->afterOpen.waitForFinished();
            worker->close();
            worker->context->moveToThread(owner);
        },
        Qt::BlockingQueuedConnection);
    worker->thread.quit();
    worker->thread.wait();
    delete worker->context;
}

QString DatabaseService::filePath() const
{
    return m_worker->path;
}

QFuture<void> DatabaseService::execute(std::function<void(QSqlDatabase&)> job)
{
    return m_worker->post<void>(std::move(job));
}

QCoro::Task<> DatabaseService::finished(QFuture<void> job) const
{
    const std::shared_ptr<std::atomic<bool>> alive = m_alive; // `this` may be gone on resumption
    std::exception_ptr failure;
    try {
        co_await job;
    } catch (...) {
        failure = std::current_exception();
    }
    // Past teardown the waiter unwinds instead of carrying on with a database that is gone; the
    // services waiting on it guard their own lifetime (services/lifetime.h).
    if (!*alive)
        throw Failure::of(Failure::Kind::Cancelled, QStringLiteral("la base de datos se cerró"));
    if (failure)
        std::rethrow_exception(failure);
}

// Each operation queues its job first and then awaits the future in a statement of its own: GCC 12
// destroys a capturing lambda that is a temporary of a co_await expression twice.
QCoro::Task<> DatabaseService::cacheBooks(QList<AudiobookPtr> books)
{
    const QFuture<void> done = m_worker->post<void>([books](QSqlDatabase& db) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Transaction transaction(db);
        {
            QSqlQuery insert = prepared(
                db, QStringLiteral(
                        "INSERT OR REPLACE INTO catalog_cache (id, data, cached_at) VALUES (?, ?, ?)"));
            for (const AudiobookPtr& book : books) {
                insert.bindValue(0, book->id);
                insert.bindValue(1, book->toJsonText());
                insert.bindValue(2, now);
                run(insert);
            }
        }
        transaction.commit();
    });
    co_await done;
}

QCoro::Task<QList<AudiobookPtr>> DatabaseService::getCachedBooks()
{
    const QFuture<QList<AudiobookPtr>> books = m_worker->post<QList<AudiobookPtr>>([](QSqlDatabase& db) {
        // The newest rows, found through the index by age; a batch written together in its own order.
        QSqlQuery select = prepared(
            db, QStringLiteral("SELECT data FROM catalog_cache ORDER BY cached_at DESC, rowid LIMIT ?"));
        select.bindValue(0, cachedBooksLimit);
        run(select);
        return readBooks(select);
    });
    co_return co_await books;
}

QCoro::Task<> DatabaseService::addFavorite(AudiobookPtr book)
{
    const QFuture<void> done = m_worker->post<void>([book](QSqlDatabase& db) {
        QSqlQuery insert = prepared(
            db,
            QStringLiteral("INSERT OR REPLACE INTO favorites (book_id, data, added_at) VALUES (?, ?, ?)"));
        insert.bindValue(0, book->id);
        insert.bindValue(1, book->toJsonText());
        insert.bindValue(2, QDateTime::currentMSecsSinceEpoch());
        run(insert);
    });
    co_await done;
}

QCoro::Task<> DatabaseService::removeFavorite(QString bookId)
{
    const QFuture<void> done = m_worker->post<void>([bookId](QSqlDatabase& db) {
        QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM favorites WHERE book_id = ?"));
        remove.bindValue(0, bookId);
        run(remove);
    });
    co_await done;
}

QCoro::Task<bool> DatabaseService::isFavorite(QString bookId)
{
    const QFuture<bool> found = m_worker->post<bool>([bookId](QSqlDatabase& db) {
        QSqlQuery select =
            prepared(db, QStringLiteral("SELECT book_id, data, added_at FROM favorites WHERE book_id = ?"));
        select.bindValue(0, bookId);
        run(select);
        const bool hit = select.next();
        if (!hit && select.lastError().isValid())
            fail(select.lastError());
        return hit;
    });
    co_return co_await found;
}

QCoro::Task<QList<AudiobookPtr>> DatabaseService::getFavorites()
{
    const QFuture<QList<AudiobookPtr>> books = m_worker->post<QList<AudiobookPtr>>([](QSqlDatabase& db) {
        QSqlQuery select = prepared(
            db, QStringLiteral(
                    "SELECT data, book_id, added_at FROM favorites ORDER BY added_at DESC, rowid DESC"));
        run(select);
        return readBooks(select);
    });
    co_return co_await books;
}

QCoro::Task<std::optional<QString>> DatabaseService::damagedCopy()
{
    Worker* worker = m_worker.get();
    const QFuture<std::optional<QString>> copy =
        worker->post<std::optional<QString>>([worker](QSqlDatabase&) { return worker->damagedCopy; });
    co_return co_await copy;
}
