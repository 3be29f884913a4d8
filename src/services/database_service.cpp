#include "services/database_service.h"

#include "records/failure.h"
#include "services/sql_steps.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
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

// Checks a freshly opened file and, when it is new, creates the schema. Gives the failure's text, or
// nothing when the database is ready. A file that is damaged, or of another schema version, is left
// exactly as it is.
std::optional<QString> prepareSchema(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError().text();
    const int version = query.value(0).toInt();
    query.finish();

    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return query.lastError().text();
    QStringList problems;
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line != QLatin1String("ok"))
            problems.append(line);
    }
    if (query.lastError().isValid())
        return query.lastError().text();
    if (!problems.isEmpty())
        return problems.join(QLatin1Char('\n'));
    query.finish();

    if (version == DatabaseService::schemaVersion)
        return std::nullopt;
    if (version < 0 || version > DatabaseService::schemaVersion)
        return QStringLiteral("unsupported database schema version %1 (expected %2)")
            .arg(version)
            .arg(DatabaseService::schemaVersion);

    // Version 1 held the catalogue cache and the favourites; version 2 adds the listening positions,
    // the download records and the device-scan result beside them; version 3 the books listened to;
    // version 4 what was read from the device books' files; version 5 the bookmarks; version 6 the
    // chapter marks found in the files of the books listened to, and where a bookmark's chapter
    // starts in its file; version 7 what each scanned book was made from.
    // Each step leaves what the earlier ones made as it is.
    QStringList statements;
    if (version == 0) {
        // A new file gets 16 KB pages: large enough that a cached book's JSON fits in its page, so the
        // newest-rows scan of the cache finds each row's time stamp in place instead of following a
        // chain of overflow pages, and small enough that a position save writes little. It takes
        // effect only while the file is empty.
        query.exec(QStringLiteral("PRAGMA page_size = 16384"));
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
    statements += {
        // Each scanned book's folder and what the scan found in it, so that a later scan finding the
        // same leaves its row alone (none in rows an older version wrote, which are written again).
        QStringLiteral("ALTER TABLE scanned_books ADD COLUMN folder TEXT"),
        QStringLiteral("ALTER TABLE scanned_books ADD COLUMN source TEXT"),
        QStringLiteral("PRAGMA user_version = %1").arg(DatabaseService::schemaVersion),
    };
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
// consistent on a crash, and at worst the last commits before a power cut are lost, which suits a
// cache and a favourites list. Reads go through a memory map: the cache's time stamps sit behind
// each row's large JSON text, so the newest-rows scan walks most of the file, and mapping it spares a
// copy of every page. No setting is a failure when the file system refuses it.
void tune(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    query.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
}

} // namespace

struct DatabaseService::Worker {
    QString directory;
    QString path;
    QString connectionName;
    QThread thread;
    QObject* context = nullptr; // lives on `thread`; jobs are queued to it
    std::atomic<quint64> posted{0};

    // Only touched on the worker thread.
    QSqlDatabase db;
    bool isOpen = false;
    // After a failed open: the jobs posted up to then share that failure instead of opening again.
    std::optional<quint64> failedUpTo;
    std::optional<Failure> openFailure;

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

    void open()
    {
        QDir().mkpath(directory);
        std::optional<QString> problem;
        {
            QSqlDatabase candidate = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            candidate.setDatabaseName(path);
            if (!candidate.open())
                problem = candidate.lastError().text();
            else
                problem = prepareSchema(candidate);
            if (!problem) {
                tune(candidate);
                db = candidate;
            } else
                candidate.close();
        }
        if (problem) {
            QSqlDatabase::removeDatabase(connectionName);
            throw Failure::of(Failure::Kind::Database, *problem);
        }
        isOpen = true;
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

DatabaseService::DatabaseService(QString databasesDir)
    : m_worker(std::make_unique<Worker>())
{
    m_worker->directory = databasesDir;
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
    // Runs after every job already queued, so pending writes still land.
    QMetaObject::invokeMethod(
        worker->context,
        [worker, owner] {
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
        // The newest rows by cached_at, found by a scan that reads only the time stamps; the full rows
        // of those few are then fetched by rowid. Sorting whole rows instead would copy every row's
        // JSON through the sorter, several times slower on a large table (there is no index on
        // cached_at).
        QSqlQuery select = prepared(db, QStringLiteral("SELECT c.data, c.id, c.cached_at FROM "
                                                       "(SELECT rowid AS r FROM catalog_cache "
                                                       "ORDER BY cached_at DESC LIMIT ?) AS newest "
                                                       "JOIN catalog_cache AS c ON c.rowid = newest.r "
                                                       "ORDER BY c.cached_at DESC"));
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
            db, QStringLiteral("SELECT data, book_id, added_at FROM favorites ORDER BY added_at DESC"));
        run(select);
        return readBooks(select);
    });
    co_return co_await books;
}
