// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"
#include "services/download_limits.h"
#include "services/lifetime.h"
#include "services/record_store.h"

#include <QCoroTask>
#include <QDir>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// How far one book's download has come: chapters on disk of the chapters asked for, and the bytes
// received so far of the chapter being fetched.
struct DownloadProgress {
    int done = 0;
    int total = 0;
    qint64 bytes = 0;
};

// Keeps books for offline listening: one folder per book under "<documents>/downloads", one file per
// chapter, and records in the database of which chapters are on disk and which books are downloaded.
// The records are read once into memory and every change is written to the database before the
// memory follows, so the questions the screens ask are answered at once and agree with the disk. One
// instance serves one database.
class DownloadService {
public:
    using ProgressCallback = std::function<void(const DownloadProgress&)>;

    DownloadService(RecordStore& records, QNetworkAccessManager& network, QString documentsDir,
                    std::chrono::milliseconds inactivityTimeout = std::chrono::seconds(30),
                    DownloadLimits limits = {});

    // Lists the book with its chapters, then fetches every chapter not recorded yet, in order, one at
    // a time; stops at the first failure, whose message names the book. A book listed stays listed,
    // whole or not, until it is deleted.
    QCoro::Task<> downloadBook(AudiobookPtr book, ChapterList chapters, ProgressCallback onProgress = {});
    // Fetches one chapter and records it. When `bookChapters` is given it is kept as the book's
    // chapter list, so the book can be opened without the catalogues.
    QCoro::Task<> downloadChapter(AudiobookPtr book, Chapter chapter,
                                  std::optional<ChapterList> bookChapters = std::nullopt,
                                  std::function<void(qint64)> onBytes = {});

    QCoro::Task<bool> isChapterDownloaded(QString bookId, QString chapterId);
    QCoro::Task<std::optional<QString>> getLocalPath(QString bookId, QString chapterId);
    // The chapters with `localPath` pointing at the stored file of each recorded chapter.
    QCoro::Task<ChapterList> applyLocalPaths(QString bookId, ChapterList chapters);
    QCoro::Task<QStringList> getDownloadedBookIds();
    QCoro::Task<QList<AudiobookPtr>> getAllDownloadedBooks();
    QCoro::Task<AudiobookPtr> getBookMetadata(QString bookId); // null when nothing is stored
    // The listed books that miss a chapter of the chapter list kept for them, in download order. A
    // book kept without a chapter list (by an older version) counts as whole.
    QCoro::Task<QStringList> getIncompleteBookIds();
    // The chapter list kept when the book's chapters were downloaded, if any.
    QCoro::Task<std::optional<ChapterList>> getStoredChapters(QString bookId);
    // The bytes of every file under the download root, counted on a thread of its own.
    QCoro::Task<qint64> getDownloadSize();
    QCoro::Task<> deleteBookDownloads(QString bookId);

    // The download root, created when missing.
    QString downloadDir() const;
    // The longest id that names a file or folder, in bytes of the file system's encoding: with an
    // extension and the partial file's suffix it stays within the 255 bytes file systems allow.
    static constexpr qsizetype maxPathNameBytes = 200;
    // The longest extension kept from an address, dot excluded.
    static constexpr qsizetype maxExtensionLength = 8;

    // The file a chapter is written to: its id followed by the extension of its address, unless that
    // makes it too long. One safe file name whenever the id is one (isSafePathName).
    static QString chapterFileName(const Chapter& chapter);
    // The extension of an address's last path segment, dot included: up to maxExtensionLength
    // letters and digits, else "" (as when there is none).
    static QString extensionOf(const QUrl& url);
    // Whether a book or chapter id can name a file or folder: never empty, "." or "..", at most
    // maxPathNameBytes long, and holding no folder separator or control character (NUL included),
    // so nothing built from it leaves its parent folder or names another file.
    static bool isSafePathName(const QString& name);
    // The folder that holds every downloaded book, below an application documents folder.
    static QString rootFor(const QString& documentsDir)
    {
        return QDir::cleanPath(QDir(documentsDir).absoluteFilePath(QStringLiteral("downloads")));
    }
    // The file a chapter is written to while it arrives, beside its final place.
    static QString partialPath(const QString& path);

private:
    struct Records {
        QList<StoredDownloadedBook> books;             // in download order
        QHash<QString, QHash<QString, QString>> files; // book id → chapter id → stored file
    };

    QCoro::Task<Records*> records();
    // Lists the book, its folder chosen, with `chapters` as its chapter list.
    QCoro::Task<> listBook(AudiobookPtr book, ChapterList chapters);
    // Fetches a chapter's file into `destination`, bounded by what is expected of it; a failure
    // names the book titled `title`.
    QCoro::Task<> downloadWithHttp(Chapter chapter, QString destination, QString title,
                                   std::function<void(qint64)> onBytes);
    // Takes the stored book's row into the records kept in memory, as the database has it.
    void remember(StoredDownloadedBook stored);
    // The folder below the root for a book: its recorded one, else its id, unless that differs only
    // in letter case from another book's folder (file systems that ignore case would merge them).
    QString folderFor(const Records& records, const QString& bookId) const;
    QString fullPath(const QString& storedFile) const;

    RecordStore& m_records;
    QNetworkAccessManager& m_network;
    QString m_documentsDir;
    std::chrono::milliseconds m_inactivityTimeout;
    DownloadLimits m_limits;
    std::optional<Records> m_loaded;
    QHash<QString, QString> m_newFolders; // folders chosen for books whose first chapter is on its way
    Lifetime m_lifetime = makeLifetime();
};
