#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"
#include "services/lifetime.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

class RecordStore;

// Finds audio files on the device and turns every folder that directly holds some into a book whose
// chapters are those files. The last scan's result is kept in the database, so the books survive
// restarts without a new scan; its books are kept in memory once read.
class LocalLibraryService {
public:
    // A folder's audio files in natural order of their names: (folder path, file paths).
    using FolderGroup = QPair<QString, QStringList>;
    using FolderGroups = QList<FolderGroup>;

    // `userFolders` are the user's Downloads, Music and Documents folders, used where the environment
    // has no "USERPROFILE"; `documentsDir` holds the app's own download root.
    LocalLibraryService(RecordStore& records, QString documentsDir, QProcessEnvironment environment,
                        QStringList userFolders);
    virtual ~LocalLibraryService() = default;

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
    // What `bookFromPaths` made of the paths it was given, and those of them it could not use.
    struct OpenedBook {
        DeviceBook made;
        QStringList rejected;
    };

    // The device book whose chapters are `files`, in that order.
    static DeviceBook deviceBook(const QString& id, const QString& title, const QStringList& files);
    // The book the user opens by naming folders or audio files (a launch with paths): a folder gives
    // its audio files, subfolders included, and files are taken in natural order of their names.
    // Paths that are neither audio files nor folders with audio are passed back as rejected; throws
    // Failure when no path gives any audio.
    static QCoro::Task<OpenedBook> bookFromPaths(QStringList paths);

    // Scans every root, stores the result and gives the books found, in natural order of their titles.
    // Folders that cannot be read are passed over; the scan fails only when no root can be listed.
    QCoro::Task<QList<AudiobookPtr>> scanDevice();
    QCoro::Task<QList<AudiobookPtr>> getScannedBooks();
    QCoro::Task<ChapterList> getChaptersForBook(QString bookId);

    // The user's folders to scan that exist, in order. The app's own download root is not one of them.
    QStringList scanRoots() const;
    // Lists `root` recursively on a worker thread, without following links and without entering the
    // folder `leftOut` (however it is reached). Subfolders that cannot be read are passed over; fails
    // when the root itself cannot be listed.
    static QCoro::Task<FolderGroups> groupAudioFiles(QString root, QString leftOut = {});

    // "local_" and the 64-bit FNV-1a hash of the path's UTF-8 bytes, in decimal.
    static QString folderBookId(const QString& folderPath);
    static bool isAudioFileName(const QString& name);

    // Reads a scanned book's stored chapters (a JSON array). Throws Failure when the text is damaged.
    static ChapterList scannedChaptersFromText(const QString& text);

private:
    // Replaces the stored result in one transaction; `chapters` follows `books`, one entry each.
    QCoro::Task<> saveScannedBooks(QList<AudiobookPtr> books, QList<QPair<QString, ChapterList>> chapters);
    QString downloadRoot() const;

    RecordStore& m_records;
    std::optional<QList<AudiobookPtr>> m_scanned;
    Lifetime m_lifetime = makeLifetime();
    QString m_documentsDir;
    QProcessEnvironment m_environment;
    QStringList m_userFolders;
};
