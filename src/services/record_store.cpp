// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/record_store.h"

#include "records/failure.h"
#include "services/database_service.h"
#include "services/sql_steps.h"

#include <QVariant>
#include <functional>

using sql::prepared;
using sql::run;

// Jobs are named before they are awaited: GCC 12 destroys a lambda temporary inside a co_await
// expression twice.

namespace {

const QString legacyImport = QStringLiteral("preferences");

QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

std::optional<QString> optionalText(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// A text for a NOT NULL column: a null QString binds as NULL, so it goes in as the empty text.
QVariant notNull(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The text of the first column of a select's only row; none when it gives no row.
std::optional<QString> singleText(QSqlQuery& select)
{
    run(select);
    if (select.next())
        return select.value(0).toString();
    sql::checkEnd(select);
    return std::nullopt;
}

// Binds a book row's id, title, data, chapters and folder to the first five placeholders.
void bindBook(QSqlQuery& query, const StoredDownloadedBook& book)
{
    query.bindValue(0, book.id);
    query.bindValue(1, nullable(book.title));
    query.bindValue(2, nullable(book.data));
    query.bindValue(3, nullable(book.chapters));
    query.bindValue(4, book.folder);
}

void insertChapter(QSqlDatabase& db, const StoredChapterFile& chapter, bool replace)
{
    QSqlQuery insert = prepared(db, QStringLiteral("INSERT OR %1 INTO downloaded_chapters (book_id, "
                                                   "chapter_id, file) VALUES (?, ?, ?)")
                                        .arg(replace ? QStringLiteral("REPLACE") : QStringLiteral("IGNORE")));
    insert.bindValue(0, chapter.bookId);
    insert.bindValue(1, chapter.chapterId);
    insert.bindValue(2, chapter.file);
    run(insert);
}

} // namespace

RecordStore::RecordStore(DatabaseService& database)
    : m_database(database)
{}

QCoro::Task<> RecordStore::saveProgress(QString bookId, QString json)
{
    const QFuture<void> done = m_database.execute([bookId, json](QSqlDatabase& db) {
        // Updated in place: a replace would delete the row and insert it again under a new rowid,
        // rewriting the key's index page as well as the row's.
        QSqlQuery insert =
            prepared(db, QStringLiteral("INSERT INTO progress (book_id, data) VALUES (?, ?) "
                                        "ON CONFLICT (book_id) DO UPDATE SET data = excluded.data"));
        insert.bindValue(0, bookId);
        insert.bindValue(1, json);
        run(insert);
    });
    co_await m_database.finished(done);
}

QCoro::Task<std::optional<QString>> RecordStore::progress(QString bookId)
{
    std::function<std::optional<QString>(QSqlDatabase&)> job = [bookId](QSqlDatabase& db) {
        QSqlQuery select = prepared(db, QStringLiteral("SELECT data FROM progress WHERE book_id = ?"));
        select.bindValue(0, bookId);
        return singleText(select);
    };
    co_return co_await m_database.query<std::optional<QString>>(std::move(job));
}

QCoro::Task<> RecordStore::rememberBook(QString bookId, QString data, QString chapters, qint64 playedAt)
{
    const QFuture<void> done = m_database.execute([bookId, data, chapters, playedAt](QSqlDatabase& db) {
        QSqlQuery upsert =
            prepared(db, QStringLiteral("INSERT INTO listening (book_id, data, chapters, played_at) VALUES "
                                        "(?, ?, ?, ?) ON CONFLICT (book_id) DO UPDATE SET data = "
                                        "excluded.data, chapters = excluded.chapters, played_at = "
                                        "excluded.played_at"));
        upsert.bindValue(0, bookId);
        upsert.bindValue(1, data);
        upsert.bindValue(2, chapters);
        upsert.bindValue(3, playedAt);
        run(upsert);
    });
    co_await m_database.finished(done);
}

namespace {

// Sets one column of a remembered book's row.
QFuture<void> updateListening(DatabaseService& database, const QString& bookId, const QString& column,
                              const QVariant& value)
{
    return database.execute([bookId, column, value](QSqlDatabase& db) {
        QSqlQuery update =
            prepared(db, QStringLiteral("UPDATE listening SET %1 = ? WHERE book_id = ?").arg(column));
        update.bindValue(0, value);
        update.bindValue(1, bookId);
        run(update);
    });
}

} // namespace

QCoro::Task<> RecordStore::saveChapters(QString bookId, QString chapters)
{
    const QFuture<void> done = updateListening(m_database, bookId, QStringLiteral("chapters"), chapters);
    co_await m_database.finished(done);
}

QCoro::Task<> RecordStore::saveMarks(QString bookId, QString marks)
{
    const QFuture<void> done = updateListening(m_database, bookId, QStringLiteral("marks"), marks);
    co_await m_database.finished(done);
}

QCoro::Task<std::optional<QString>> RecordStore::marks(QString bookId)
{
    std::function<std::optional<QString>(QSqlDatabase&)> job = [bookId](QSqlDatabase& db) {
        QSqlQuery select = prepared(
            db, QStringLiteral("SELECT marks FROM listening WHERE book_id = ? AND marks IS NOT NULL"));
        select.bindValue(0, bookId);
        return singleText(select);
    };
    co_return co_await m_database.query<std::optional<QString>>(std::move(job));
}

QCoro::Task<> RecordStore::saveSpeed(QString bookId, double speed)
{
    const QFuture<void> done = updateListening(m_database, bookId, QStringLiteral("speed"), speed);
    co_await m_database.finished(done);
}

QCoro::Task<std::optional<double>> RecordStore::speed(QString bookId)
{
    std::function<std::optional<double>(QSqlDatabase&)> job = [bookId](QSqlDatabase& db) {
        QSqlQuery select = prepared(db, QStringLiteral("SELECT speed FROM listening WHERE book_id = ?"));
        select.bindValue(0, bookId);
        run(select);
        if (select.next() && !select.value(0).isNull())
            return std::optional<double>(select.value(0).toDouble());
        sql::checkEnd(select);
        return std::optional<double>();
    };
    co_return co_await m_database.query<std::optional<double>>(std::move(job));
}

QCoro::Task<> RecordStore::saveLevelVolume(QString bookId, bool level)
{
    const QFuture<void> done =
        updateListening(m_database, bookId, QStringLiteral("level_volume"), level ? 1 : 0);
    co_await m_database.finished(done);
}

QCoro::Task<std::optional<bool>> RecordStore::levelVolume(QString bookId)
{
    std::function<std::optional<bool>(QSqlDatabase&)> job = [bookId](QSqlDatabase& db) {
        QSqlQuery select =
            prepared(db, QStringLiteral("SELECT level_volume FROM listening WHERE book_id = ?"));
        select.bindValue(0, bookId);
        run(select);
        if (select.next() && !select.value(0).isNull())
            return std::optional<bool>(select.value(0).toInt() != 0);
        sql::checkEnd(select);
        return std::optional<bool>();
    };
    co_return co_await m_database.query<std::optional<bool>>(std::move(job));
}

QCoro::Task<> RecordStore::setFinished(QString bookId, QString data, bool finished)
{
    const QFuture<void> done = m_database.execute([bookId, data, finished](QSqlDatabase& db) {
        QSqlQuery upsert = prepared(
            db, QStringLiteral("INSERT INTO listening (book_id, data, chapters, finished, played_at) VALUES "
                               "(?, ?, '[]', ?, 0) ON CONFLICT (book_id) DO UPDATE SET finished = "
                               "excluded.finished"));
        upsert.bindValue(0, bookId);
        upsert.bindValue(1, data);
        upsert.bindValue(2, finished ? 1 : 0);
        run(upsert);
    });
    co_await m_database.finished(done);
}

QCoro::Task<> RecordStore::clearListening(QString bookId)
{
    const QFuture<void> done = m_database.execute([bookId](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        {
            QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM progress WHERE book_id = ?"));
            remove.bindValue(0, bookId);
            run(remove);
            QSqlQuery unmark =
                prepared(db, QStringLiteral("UPDATE listening SET finished = 0 WHERE book_id = ?"));
            unmark.bindValue(0, bookId);
            run(unmark);
        }
        transaction.commit();
    });
    co_await m_database.finished(done);
}

QCoro::Task<QList<StoredListening>> RecordStore::listening()
{
    std::function<QList<StoredListening>(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        QSqlQuery select = prepared(
            db,
            QStringLiteral("SELECT l.book_id, l.data, l.chapters, l.speed, l.finished, l.played_at, p.data, "
                           "l.marks "
                           "FROM listening AS l LEFT JOIN progress AS p ON p.book_id = l.book_id "
                           "ORDER BY l.played_at DESC"));
        run(select);
        QList<StoredListening> books;
        while (select.next()) {
            StoredListening book;
            book.bookId = select.value(0).toString();
            book.data = select.value(1).toString();
            book.chapters = select.value(2).toString();
            if (!select.value(3).isNull())
                book.speed = select.value(3).toDouble();
            book.finished = select.value(4).toInt() != 0;
            book.playedAt = select.value(5).toLongLong();
            book.progress = optionalText(select.value(6));
            book.marks = optionalText(select.value(7));
            books.append(std::move(book));
        }
        sql::checkEnd(select);
        return books;
    };
    co_return co_await m_database.query<QList<StoredListening>>(std::move(job));
}

QCoro::Task<StoredDownloads> RecordStore::downloads()
{
    std::function<StoredDownloads(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        StoredDownloads stored;
        QSqlQuery books =
            prepared(db, QStringLiteral("SELECT book_id, title, data, chapters, folder, position "
                                        "FROM downloaded_books ORDER BY position"));
        run(books);
        while (books.next())
            stored.books.append({books.value(0).toString(), optionalText(books.value(1)),
                                 optionalText(books.value(2)), optionalText(books.value(3)),
                                 books.value(4).toString(), books.value(5).toLongLong()});
        sql::checkEnd(books);
        QSqlQuery chapters =
            prepared(db, QStringLiteral("SELECT book_id, chapter_id, file FROM downloaded_chapters"));
        run(chapters);
        while (chapters.next())
            stored.chapters.append(
                {chapters.value(0).toString(), chapters.value(1).toString(), chapters.value(2).toString()});
        sql::checkEnd(chapters);
        return stored;
    };
    co_return co_await m_database.query<StoredDownloads>(std::move(job));
}

QCoro::Task<> RecordStore::recordChapter(StoredDownloadedBook book, std::optional<StoredChapterFile> chapter)
{
    const QFuture<void> done = m_database.execute([book, chapter](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        {
            QSqlQuery upsert = prepared(
                db, QStringLiteral(
                        "INSERT INTO downloaded_books (book_id, position, title, data, chapters, folder) "
                        "VALUES (?, (SELECT IFNULL(MAX(position), 0) + 1 FROM downloaded_books), ?, ?, ?, ?) "
                        "ON CONFLICT (book_id) DO UPDATE SET title = excluded.title, data = excluded.data, "
                        "chapters = IFNULL(excluded.chapters, chapters), folder = excluded.folder"));
            bindBook(upsert, book);
            run(upsert);
            if (chapter)
                insertChapter(db, *chapter, true);
        }
        transaction.commit();
    });
    co_await m_database.finished(done);
}

QCoro::Task<> RecordStore::deleteDownloadedBook(QString bookId)
{
    const QFuture<void> done = m_database.execute([bookId](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        for (const QString& table :
             {QStringLiteral("downloaded_chapters"), QStringLiteral("downloaded_books")}) {
            QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM %1 WHERE book_id = ?").arg(table));
            remove.bindValue(0, bookId);
            run(remove);
        }
        transaction.commit();
    });
    co_await m_database.finished(done);
}

QCoro::Task<> RecordStore::restoreDownloadedBook(std::optional<StoredDownloadedBook> book,
                                                 QList<StoredChapterFile> chapters)
{
    const QFuture<void> done = m_database.execute([book, chapters](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        if (book) {
            QSqlQuery insert =
                prepared(db, QStringLiteral("INSERT OR REPLACE INTO downloaded_books (book_id, "
                                            "position, title, data, chapters, folder) VALUES "
                                            "(?, ?, ?, ?, ?, ?)"));
            insert.bindValue(0, book->id);
            insert.bindValue(1, book->position);
            insert.bindValue(2, nullable(book->title));
            insert.bindValue(3, nullable(book->data));
            insert.bindValue(4, nullable(book->chapters));
            insert.bindValue(5, book->folder);
            run(insert);
        }
        for (const StoredChapterFile& chapter : chapters)
            insertChapter(db, chapter, true);
        transaction.commit();
    });
    co_await m_database.finished(done);
}

ScannedBookRow ScannedBookRecord::row() const
{
    return {book->id, book->toJsonText(), chapters ? chaptersToJsonText(*chapters) : QStringLiteral(""),
            folder, source};
}

namespace {

QSqlQuery scanInsert(QSqlDatabase& db)
{
    return prepared(db,
                    QStringLiteral("INSERT INTO scanned_books (position, book_id, data, chapters, folder, "
                                   "source) VALUES (?, ?, ?, ?, ?, ?)"));
}

void insertScanned(QSqlQuery& insert, qsizetype position, const ScannedBookRow& book)
{
    insert.bindValue(0, position);
    insert.bindValue(1, book.id);
    insert.bindValue(2, book.data);
    insert.bindValue(3, notNull(book.chapters));
    insert.bindValue(4, nullable(book.folder));
    insert.bindValue(5, nullable(book.source));
    run(insert);
}

void writeScan(QSqlDatabase& db, const QList<ScannedBookRow>& books)
{
    QSqlQuery clear = prepared(db, QStringLiteral("DELETE FROM scanned_books"));
    run(clear);
    QSqlQuery insert = scanInsert(db);
    for (qsizetype i = 0; i < books.size(); ++i)
        insertScanned(insert, i, books[i]);
}

} // namespace

QCoro::Task<> RecordStore::replaceScan(QList<ScannedBookRow> books)
{
    const QFuture<void> done = m_database.execute([books](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        writeScan(db, books);
        transaction.commit();
    });
    co_await m_database.finished(done);
}

QCoro::Task<> RecordStore::updateScan(ScanChanges changes)
{
    const QFuture<void> done = m_database.execute([changes](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        QSqlQuery count = prepared(db, QStringLiteral("SELECT count(*) FROM scanned_books"));
        const std::optional<QString> rows = singleText(count);
        if (!rows || rows->toLongLong() != changes.before)
            throw Failure::of(Failure::Kind::Database,
                              QStringLiteral("the stored scan result changed under its update"));
        QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM scanned_books WHERE position = ?"));
        for (const qsizetype position : changes.removed) {
            remove.bindValue(0, position);
            run(remove);
        }
        // Moved through negative positions, which no row holds, so that no two rows meet on the way.
        QSqlQuery move =
            prepared(db, QStringLiteral("UPDATE scanned_books SET position = ? WHERE position = ?"));
        for (const auto& [before, after] : changes.moved) {
            move.bindValue(0, -1 - after);
            move.bindValue(1, before);
            run(move);
        }
        if (!changes.moved.isEmpty()) {
            QSqlQuery settle = prepared(
                db, QStringLiteral("UPDATE scanned_books SET position = -1 - position WHERE position < 0"));
            run(settle);
        }
        QSqlQuery insert = scanInsert(db);
        for (const auto& [position, book] : changes.written)
            insertScanned(insert, position, book.row());
        transaction.commit();
    });
    co_await m_database.finished(done);
}

QCoro::Task<QList<StoredScannedBook>> RecordStore::scannedBookRows()
{
    std::function<QList<StoredScannedBook>(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        QSqlQuery select = prepared(db, QStringLiteral("SELECT data, folder, source, chapters <> '' FROM "
                                                       "scanned_books ORDER BY position"));
        run(select);
        QList<StoredScannedBook> books;
        while (select.next())
            books.append({Audiobook::fromJsonText(select.value(0).toString()), optionalText(select.value(1)),
                          optionalText(select.value(2)), select.value(3).toBool()});
        sql::checkEnd(select);
        return books;
    };
    co_return co_await m_database.query<QList<StoredScannedBook>>(std::move(job));
}

QCoro::Task<std::optional<ScannedBookRow>> RecordStore::scannedChapters(QString bookId)
{
    std::function<std::optional<ScannedBookRow>(QSqlDatabase&)> job = [bookId](QSqlDatabase& db) {
        // Two folders whose paths hash alike share an id; the later one's chapters are the ones kept.
        QSqlQuery select = prepared(db, QStringLiteral("SELECT chapters, folder, source FROM scanned_books "
                                                       "WHERE book_id = ? ORDER BY position DESC LIMIT 1"));
        select.bindValue(0, bookId);
        run(select);
        if (!select.next()) {
            sql::checkEnd(select);
            return std::optional<ScannedBookRow>();
        }
        return std::optional<ScannedBookRow>(ScannedBookRow{bookId, QString(), select.value(0).toString(),
                                                            optionalText(select.value(1)),
                                                            optionalText(select.value(2))});
    };
    co_return co_await m_database.query<std::optional<ScannedBookRow>>(std::move(job));
}

QCoro::Task<QHash<QString, StoredDeviceFile>> RecordStore::deviceFiles()
{
    std::function<QHash<QString, StoredDeviceFile>(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        QSqlQuery select = prepared(db, QStringLiteral("SELECT path, size, modified, album, album_artist, "
                                                       "artist, title, cover FROM device_files"));
        run(select);
        QHash<QString, StoredDeviceFile> files;
        while (select.next()) {
            StoredDeviceFile file{select.value(0).toString(),    select.value(1).toLongLong(),
                                  select.value(2).toLongLong(),  optionalText(select.value(3)),
                                  optionalText(select.value(4)), optionalText(select.value(5)),
                                  optionalText(select.value(6)), optionalText(select.value(7))};
            files.insert(file.path, std::move(file));
        }
        sql::checkEnd(select);
        return files;
    };
    co_return co_await m_database.query<QHash<QString, StoredDeviceFile>>(std::move(job));
}

QCoro::Task<> RecordStore::updateDeviceFiles(QList<StoredDeviceFile> read, QStringList gone)
{
    const QFuture<void> done = m_database.execute([read, gone](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        QSqlQuery insert = prepared(db, QStringLiteral("INSERT OR REPLACE INTO device_files (path, size, "
                                                       "modified, album, album_artist, artist, title, cover) "
                                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const StoredDeviceFile& file : read) {
            insert.bindValue(0, file.path);
            insert.bindValue(1, file.size);
            insert.bindValue(2, file.modified);
            insert.bindValue(3, nullable(file.album));
            insert.bindValue(4, nullable(file.albumArtist));
            insert.bindValue(5, nullable(file.artist));
            insert.bindValue(6, nullable(file.title));
            insert.bindValue(7, nullable(file.cover));
            run(insert);
        }
        QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM device_files WHERE path = ?"));
        for (const QString& path : gone) {
            remove.bindValue(0, path);
            run(remove);
        }
        transaction.commit();
    });
    co_await m_database.finished(done);
}

QCoro::Task<qint64> RecordStore::addBookmark(StoredBookmark bookmark)
{
    std::function<qint64(QSqlDatabase&)> job = [bookmark](QSqlDatabase& db) {
        QSqlQuery insert = prepared(
            db, QStringLiteral(
                    "INSERT INTO bookmarks (book_id, data, chapter_index, chapter_id, chapter_title, "
                    "position_ms, note, created_at, chapter_start_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        insert.bindValue(0, bookmark.bookId);
        insert.bindValue(1, bookmark.data);
        insert.bindValue(2, bookmark.chapterIndex);
        insert.bindValue(3, notNull(bookmark.chapterId));
        insert.bindValue(4, notNull(bookmark.chapterTitle));
        insert.bindValue(5, bookmark.positionMs);
        insert.bindValue(6, notNull(bookmark.note));
        insert.bindValue(7, bookmark.createdAt);
        insert.bindValue(8, bookmark.chapterStartMs);
        run(insert);
        return insert.lastInsertId().toLongLong();
    };
    co_return co_await m_database.query<qint64>(std::move(job));
}

QCoro::Task<> RecordStore::setBookmarkNote(qint64 id, QString note)
{
    const QFuture<void> done = m_database.execute([id, note](QSqlDatabase& db) {
        QSqlQuery update = prepared(db, QStringLiteral("UPDATE bookmarks SET note = ? WHERE id = ?"));
        update.bindValue(0, notNull(note));
        update.bindValue(1, id);
        run(update);
    });
    co_await m_database.finished(done);
}

QCoro::Task<> RecordStore::deleteBookmark(qint64 id)
{
    const QFuture<void> done = m_database.execute([id](QSqlDatabase& db) {
        QSqlQuery remove = prepared(db, QStringLiteral("DELETE FROM bookmarks WHERE id = ?"));
        remove.bindValue(0, id);
        run(remove);
    });
    co_await m_database.finished(done);
}

QCoro::Task<QList<StoredBookmark>> RecordStore::bookmarks()
{
    std::function<QList<StoredBookmark>(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        QSqlQuery select =
            prepared(db, QStringLiteral("SELECT id, book_id, data, chapter_index, chapter_id, chapter_title, "
                                        "position_ms, note, created_at, chapter_start_ms FROM bookmarks "
                                        "ORDER BY id"));
        run(select);
        QList<StoredBookmark> marks;
        while (select.next())
            marks.append({select.value(0).toLongLong(), select.value(1).toString(),
                          select.value(2).toString(), select.value(3).toLongLong(),
                          select.value(4).toString(), select.value(5).toString(),
                          select.value(6).toLongLong(), select.value(7).toString(),
                          select.value(8).toLongLong(), select.value(9).toLongLong()});
        sql::checkEnd(select);
        return marks;
    };
    co_return co_await m_database.query<QList<StoredBookmark>>(std::move(job));
}

QCoro::Task<> RecordStore::importLegacy(LegacyRecords records)
{
    const QFuture<void> done = m_database.execute([records](QSqlDatabase& db) {
        sql::Transaction transaction(db);
        QSqlQuery mark = prepared(db, QStringLiteral("INSERT OR IGNORE INTO imports (name) VALUES (?)"));
        mark.bindValue(0, legacyImport);
        run(mark);
        if (mark.numRowsAffected() == 0)
            return; // imported before; the file's leftovers are only to be removed
        QSqlQuery progress =
            prepared(db, QStringLiteral("INSERT OR IGNORE INTO progress (book_id, data) VALUES (?, ?)"));
        for (const auto& [bookId, json] : records.progress) {
            progress.bindValue(0, bookId);
            progress.bindValue(1, json);
            run(progress);
        }
        QSqlQuery book = prepared(
            db, QStringLiteral("INSERT OR IGNORE INTO downloaded_books (book_id, position, title, data, "
                               "chapters, folder) VALUES (?, (SELECT IFNULL(MAX(position), 0) + 1 FROM "
                               "downloaded_books), ?, ?, ?, ?)"));
        for (const StoredDownloadedBook& stored : records.downloads.books) {
            bindBook(book, stored);
            run(book);
        }
        for (const StoredChapterFile& chapter : records.downloads.chapters)
            insertChapter(db, chapter, false);
        if (records.scan) {
            QSqlQuery any = prepared(db, QStringLiteral("SELECT 1 FROM scanned_books LIMIT 1"));
            run(any);
            const bool scanned = any.next();
            any.finish();
            if (!scanned)
                writeScan(db, *records.scan);
        }
        transaction.commit();
    });
    co_await m_database.finished(done);
}
