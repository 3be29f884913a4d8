// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"
#include "services/lifetime.h"
#include "services/record_store.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

// Finds audio files on the device and turns every folder that directly holds some into a book whose
// chapters are those files. After each scan the files' tags are read in the background and the books
// take their titles, authors, chapter titles and covers from them. The last scan's result is kept in
// the database, so the books survive restarts without a new scan; its books are kept in memory once
// read. A scan writes only the books that changed since the last one, and the tags are read again
// only from the files that changed.
class LocalLibraryService : public QObject {
    Q_OBJECT

public:
    // A folder's audio files in natural order of their names: (folder path, file paths).
    using FolderGroup = QPair<QString, QStringList>;
    using FolderGroups = QList<FolderGroup>;

    // `userFolders` are the user's Downloads, Music and Documents folders, used where the environment
    // has no "USERPROFILE"; `documentsDir` holds the app's own download root; the pictures embedded in
    // audio files are kept as image files in `coversDir`.
    LocalLibraryService(RecordStore& records, QString documentsDir, QProcessEnvironment environment,
                        QStringList userFolders, QString coversDir);
    ~LocalLibraryService() override;

    // The platform's Downloads, Music and Documents folders, in that order. A folder that is the home
    // folder itself stands for one the user has switched off, and is left out.
    static QStringList standardUserFolders();

    // Whether the user's audio files may be read; granted at once on the platforms the app runs on.
    virtual QCoro::Task<bool> requestPermissions();
    // A device book and its chapters.
    struct DeviceBook {
        AudiobookPtr book;
        ChapterList chapters;
    };
    // A scanned book and the folder it was made from.
    struct FolderBook {
        QString folder;
        DeviceBook made;
    };
    // What `bookFromPaths` made of the paths it was given, and those of them it could not use.
    struct OpenedBook {
        DeviceBook made;
        QStringList rejected;
    };
    // A folder's book as a scan finds it, before any tag is read: the folder, its audio files in
    // order, the author its parent folder names when that holds several books, and its name from its
    // path (empty: the folder's own name).
    struct FolderListing {
        QString folder;
        QStringList files;
        std::optional<QString> author;
        QString title;

        // What the scan found, as the book's stored row keeps it: the author (marked, so that none and
        // an empty one differ), then each file's name after a "/", which neither holds.
        QString source() const;
        // Whether `source` is this listing's, compared without making it.
        bool hasSource(QStringView source) const;
        // The book named by its folder, its chapters by their files.
        DeviceBook untagged() const;
        // The listing a source was made from.
        static FolderListing fromSource(const QString& folder, const QString& source);
    };
    // A book of a scan as its tags are read: what the scan found, and whether its stored row holds
    // the tags of its files as they were last read (`stored`, the book shown).
    struct ScannedFolder {
        FolderListing listing;
        AudiobookPtr stored; // none when the row waits for its tags
    };

    // The device book whose chapters are `files`, in that order.
    static DeviceBook deviceBook(const QString& id, const QString& title, const QStringList& files,
                                 std::optional<QString> author = std::nullopt);
    // The book the user opens by naming folders or audio files (a launch with paths): a folder gives
    // its audio files, subfolders included, and files are taken in natural order of their names. Its
    // files' tags, read on a thread of their own, name it and its chapters as they name a scanned
    // book. Paths that are neither audio files nor folders with audio are passed back as rejected;
    // throws Failure when no path gives any audio.
    QCoro::Task<OpenedBook> bookFromPaths(QStringList paths);

    // Scans every root, stores the result and gives the books found, in natural order of their titles.
    // Folders that cannot be read are passed over; the scan fails only when no root can be listed.
    // A book is titled by its folder, and a folder below a root that holds several books names
    // their author; a book found before keeps its title, author and cover until its tags are read
    // again. The tags are read after the scan has ended, without holding up its result.
    QCoro::Task<QList<AudiobookPtr>> scanDevice();
    QCoro::Task<QList<AudiobookPtr>> getScannedBooks();
    QCoro::Task<ChapterList> getChaptersForBook(QString bookId);
    // The names, in the covers folder, of the pictures the stored device books and their files use.
    QCoro::Task<QSet<QString>> coversInUse();

    // The user's folders to scan that exist, in order. The app's own download root is not one of them.
    QStringList scanRoots() const;
    // Lists `root` recursively off the calling thread (its subfolders on as many threads as there are
    // cores), without following links and without entering the folder `leftOut` (however it is
    // reached). Subfolders that cannot be read are passed over; fails when the root itself cannot be
    // listed.
    static QCoro::Task<FolderGroups> groupAudioFiles(QString root, QString leftOut = {});

    // "local_" and the 64-bit FNV-1a hash of the path's UTF-8 bytes, in decimal.
    static QString folderBookId(const QString& folderPath);
    static bool isAudioFileName(const QString& name);

    // Reads a scanned book's stored chapters (a JSON array). Throws Failure when the text is damaged.
    static ChapterList scannedChaptersFromText(const QString& text);

signals:
    // The stored scan result changed: by a scan, or by its books once their tags were read.
    void scannedBooksChanged(const QList<AudiobookPtr>& books);
    // The tags read after a scan are in its stored result, wherever they changed it.
    void tagsRead();
    // A scan result handed to the database could not be written; the next scan writes it whole.
    void storeFailed(const Failure& failure);
    // Every result handed to the database so far is written, or has failed.
    void resultsWritten();

private:
    // A book of a scan result on its way to the store: the book, what it was made from, and either
    // the position of the stored row that holds it already or its row's chapters (none: those its
    // source gives, until its tags are read).
    struct ResultBook {
        AudiobookPtr book;
        QString folder;
        QString source;
        std::optional<qsizetype> storedAt;
        std::optional<ChapterList> chapters;
    };

    // Reads the stored result unless it is in memory.
    QCoro::Task<> loadStored();
    // Sorts the books, hands what changed from the stored result to the database and announces a
    // change.
    QCoro::Task<QList<AudiobookPtr>> storeResult(QList<ResultBook> result);
    // Follows a result's write to its end; a failure forgets the stored result and is announced.
    QCoro::Task<> followStore(QCoro::Task<> write);
    QCoro::Task<> untilResultsWritten();
    // Reads the tags of the scan numbered `generation`; scans that end meanwhile wait their turn.
    void readTagsLater(QList<ScannedFolder> found, quint64 generation);
    QCoro::Task<> readPendingTags();
    QCoro::Task<> readTags(QList<ScannedFolder> found, quint64 generation);
    QString downloadRoot() const;

    RecordStore& m_records;
    // The stored result, in its order, once read or written.
    std::optional<QList<StoredScannedBook>> m_stored;
    // Scans whose result was stored, so tags read for an older one are not stored over a newer one.
    quint64 m_savedScans = 0;
    int m_writesPending = 0;
    std::optional<QPair<QList<ScannedFolder>, quint64>> m_untagged;
    bool m_readingTags = false;
    std::shared_ptr<std::atomic<bool>> m_stopReading = std::make_shared<std::atomic<bool>>(false);
    Lifetime m_lifetime = makeLifetime();
    QString m_documentsDir;
    QProcessEnvironment m_environment;
    QStringList m_userFolders;
    QString m_coversDir;
};
