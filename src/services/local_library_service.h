#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"
#include "services/lifetime.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

class RecordStore;

// Finds audio files on the device and turns every folder that directly holds some into a book whose
// chapters are those files. After each scan the files' tags are read in the background and the books
// take their titles, authors, chapter titles and covers from them. The last scan's result is kept in
// the database, so the books survive restarts without a new scan; its books are kept in memory once
// read.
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

    // The device book whose chapters are `files`, in that order.
    static DeviceBook deviceBook(const QString& id, const QString& title, const QStringList& files,
                                 std::optional<QString> author = std::nullopt);
    // The book the user opens by naming folders or audio files (a launch with paths): a folder gives
    // its audio files, subfolders included, and files are taken in natural order of their names.
    // Paths that are neither audio files nor folders with audio are passed back as rejected; throws
    // Failure when no path gives any audio.
    static QCoro::Task<OpenedBook> bookFromPaths(QStringList paths);

    // Scans every root, stores the result and gives the books found, in natural order of their titles.
    // Folders that cannot be read are passed over; the scan fails only when no root can be listed.
    // A book is titled by its folder, and a folder below a root that holds several books names
    // their author; a book found before keeps its title, author and cover until its tags are read
    // again. The tags are read after the scan has ended, without holding up its result.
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

signals:
    // The stored scan result was replaced: by a scan, or by its books once their tags were read.
    void scannedBooksChanged(const QList<AudiobookPtr>& books);

private:
    // Sorts the books, replaces the stored result in one transaction and announces it.
    QCoro::Task<QList<AudiobookPtr>> saveScannedBooks(QList<FolderBook> found);
    // Reads the tags of the scan numbered `generation`; scans that end meanwhile wait their turn.
    void readTagsLater(QList<FolderBook> found, quint64 generation);
    QCoro::Task<> readPendingTags();
    QCoro::Task<> readTags(QList<FolderBook> found, quint64 generation);
    QString downloadRoot() const;

    RecordStore& m_records;
    std::optional<QList<AudiobookPtr>> m_scanned;
    // Scans whose result was stored, so tags read for an older one are not stored over a newer one.
    quint64 m_savedScans = 0;
    std::optional<QPair<QList<FolderBook>, quint64>> m_untagged;
    bool m_readingTags = false;
    std::shared_ptr<std::atomic<bool>> m_stopReading = std::make_shared<std::atomic<bool>>(false);
    Lifetime m_lifetime = makeLifetime();
    QString m_documentsDir;
    QProcessEnvironment m_environment;
    QStringList m_userFolders;
    QString m_coversDir;
};
