// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class DatabaseService;

// One downloaded book's row: title, book JSON and chapter-list JSON as they were last written (each
// absent when never written), and the folder below the download root that holds its files.
struct StoredDownloadedBook {
    QString id;
    std::optional<QString> title;
    std::optional<QString> data;
    std::optional<QString> chapters;
    QString folder;
    qint64 position = 0; // its place in the download order, as stored
};

// One downloaded chapter: its file, relative to the download root (absolute when outside it).
struct StoredChapterFile {
    QString bookId;
    QString chapterId;
    QString file;
};

struct StoredDownloads {
    QList<StoredDownloadedBook> books; // in download order
    QList<StoredChapterFile> chapters;
};

// One book of a device scan: its id, its JSON and its chapters' JSON array; the folder it was made
// from and `source`, what the scan found there (see LocalLibraryService::FolderListing), so that a
// later scan finding the same keeps the row as it is (both none in rows of older versions). Until the
// files' tags are read into it, a row's chapters are the empty text: those its source gives.
struct ScannedBookRow {
    QString id;
    QString data;
    QString chapters;
    std::optional<QString> folder = std::nullopt;
    std::optional<QString> source = std::nullopt;
};

// A scan's book on its way to its row. Its JSON is written on the database thread, so that neither a
// scan nor the tags read after it spend that time on the thread that asked.
struct ScannedBookRecord {
    AudiobookPtr book;
    // None: those its source gives, until the files' tags are read.
    std::optional<ChapterList> chapters;
    QString folder;
    QString source;

    ScannedBookRow row() const;
};

// A stored scan's book, as a later scan compares it with what it finds.
struct StoredScannedBook {
    AudiobookPtr book;
    std::optional<QString> folder;
    std::optional<QString> source;
    bool tagged = false; // its chapters are written out, with what the tags said
};

// How a stored scan result becomes the next one, in one transaction: rows removed and rows moved,
// by their positions before, then rows written afresh at their positions after. `before` is the
// number of rows the result had; a result that holds another number is left as it is and the change
// fails.
struct ScanChanges {
    qsizetype before = 0;
    QList<qsizetype> removed;
    QList<QPair<qsizetype, qsizetype>> moved; // (before, after)
    QList<QPair<qsizetype, ScannedBookRecord>> written;

    bool isEmpty() const { return removed.isEmpty() && moved.isEmpty() && written.isEmpty(); }
};

// What was last read from one audio file of a device book: the file's size and modification time
// (milliseconds since the epoch) when it was read, and its tags, each absent when the file has none.
// `cover` names the file, in the device covers folder, that holds its embedded picture.
struct StoredDeviceFile {
    QString path;
    qint64 size = 0;
    qint64 modified = 0;
    std::optional<QString> album;
    std::optional<QString> albumArtist;
    std::optional<QString> artist;
    std::optional<QString> title;
    std::optional<QString> cover;
};

// One book loaded for listening: its JSON and its chapter list's JSON, the speed chosen for it (none
// for the default), whether it was finished, when it was last loaded (milliseconds since the epoch),
// its saved position (PlaybackProgress JSON; none when it has none) and the chapter marks found in
// its files (see marksToJsonText; none when none were kept).
struct StoredListening {
    QString bookId;
    QString data;
    QString chapters;
    std::optional<double> speed;
    bool finished = false;
    qint64 playedAt = 0;
    std::optional<QString> progress;
    std::optional<QString> marks;
};

// One bookmark: the book's JSON, the chapter marked (its file's index in the book's list and id, and
// the title it showed), the position, the note (empty for none) and when it was made (milliseconds
// since the epoch).
struct StoredBookmark {
    qint64 id = 0; // given by the database when the bookmark is added
    QString bookId;
    QString data;
    // The place as the book's files have it (the index of the file and the position in it), so that
    // it stays right when a file's inner chapters are read; the title is the chapter's as shown.
    qint64 chapterIndex = 0;
    QString chapterId;
    QString chapterTitle;
    qint64 positionMs = 0;
    QString note;
    qint64 createdAt = 0;
    // Where the chapter marked starts in its file: after 0 when it is one of the file's inner chapters.
    qint64 chapterStartMs = 0;
};

// Everything an older version kept in the preferences file, ready to be copied into the database.
struct LegacyRecords {
    QList<QPair<QString, QString>> progress; // book id, PlaybackProgress JSON
    StoredDownloads downloads;
    std::optional<QList<ScannedBookRow>> scan;

    bool isEmpty() const
    {
        return progress.isEmpty() && downloads.books.isEmpty() && downloads.chapters.isEmpty() && !scan;
    }
};

// The user's records in the database: listening positions, the books listened to, bookmarks, download
// records and the last device scan. Every operation runs on the database thread; a write that touches several
// rows is one transaction, so after a crash it is there whole or not at all.
class RecordStore {
public:
    explicit RecordStore(DatabaseService& database);

    QCoro::Task<> saveProgress(QString bookId, QString json);
    QCoro::Task<std::optional<QString>> progress(QString bookId);

    // Records `book` (its JSON and chapter-list JSON) as loaded for listening at `playedAt`; a book
    // recorded before keeps its speed and finished mark.
    QCoro::Task<> rememberBook(QString bookId, QString data, QString chapters, qint64 playedAt);
    // Replaces a remembered book's chapter-list JSON.
    QCoro::Task<> saveChapters(QString bookId, QString chapters);
    // Replaces the chapter marks kept for a remembered book's files (see marksToJsonText).
    QCoro::Task<> saveMarks(QString bookId, QString marks);
    // The chapter marks kept for a book's files; none when none were kept.
    QCoro::Task<std::optional<QString>> marks(QString bookId);
    QCoro::Task<> saveSpeed(QString bookId, double speed);
    // The speed chosen for a book; none when it has none.
    QCoro::Task<std::optional<double>> speed(QString bookId);
    QCoro::Task<> saveLevelVolume(QString bookId, bool level);
    // Whether a book is levelled, when that was chosen for it; none when it was not.
    QCoro::Task<std::optional<bool>> levelVolume(QString bookId);
    // Marks a book finished or not; a book not remembered yet is remembered without chapters, as
    // never loaded.
    QCoro::Task<> setFinished(QString bookId, QString data, bool finished);
    // Removes the book's position and finished mark, in one transaction.
    QCoro::Task<> clearListening(QString bookId);
    // Every remembered book, the most recently loaded first.
    QCoro::Task<QList<StoredListening>> listening();

    QCoro::Task<StoredDownloads> downloads();
    // Writes the book's row (a new book goes to the end of the list; a chapter list that is not given
    // keeps the stored one) and the chapter's file, when given, in one transaction.
    QCoro::Task<> recordChapter(StoredDownloadedBook book, std::optional<StoredChapterFile> chapter);
    // Removes the book's row and its chapters' rows, in one transaction.
    QCoro::Task<> deleteDownloadedBook(QString bookId);
    // Puts back rows that deleteDownloadedBook removed, the book in its old place, in one transaction.
    QCoro::Task<> restoreDownloadedBook(std::optional<StoredDownloadedBook> book,
                                        QList<StoredChapterFile> chapters);

    // Replaces the whole stored scan result, in one transaction.
    QCoro::Task<> replaceScan(QList<ScannedBookRow> books);
    // Changes the stored scan result row by row.
    QCoro::Task<> updateScan(ScanChanges changes);
    // The stored scan's books in result order with what each row was made from, read back on the
    // database thread; empty when no scan was stored.
    QCoro::Task<QList<StoredScannedBook>> scannedBookRows();
    // A scanned book's row without its book JSON (the last book of the scan with that id); none when
    // the stored scan has no such book.
    QCoro::Task<std::optional<ScannedBookRow>> scannedChapters(QString bookId);

    // What was read from every device audio file, by path.
    QCoro::Task<QHash<QString, StoredDeviceFile>> deviceFiles();
    // Writes the rows of the files read afresh and removes those of the files gone, in one transaction.
    QCoro::Task<> updateDeviceFiles(QList<StoredDeviceFile> read, QStringList gone);

    // Stores a new bookmark (its `id` is ignored) and gives the id the database gave it.
    QCoro::Task<qint64> addBookmark(StoredBookmark bookmark);
    QCoro::Task<> setBookmarkNote(qint64 id, QString note);
    QCoro::Task<> deleteBookmark(qint64 id);
    // Every bookmark, in the order they were made.
    QCoro::Task<QList<StoredBookmark>> bookmarks();

    // Copies an older version's records in one transaction, unless an earlier import already did (then
    // nothing is written). Records already in the database win over imported ones.
    QCoro::Task<> importLegacy(LegacyRecords records);

private:
    DatabaseService& m_database;
};
