// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/download_service.h"

#include "records/failure.h"
#include "services/background.h"
#include "services/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The partial file of a chapter, opened for appending when the first byte arrives, so an answer that
// carries no body creates nothing. It refuses a write that would leave less than `diskReserve` free
// on its disk, looking at the free space at the first write and after every few megabytes, and one
// that would make the file hold more than `sizeLimit` bytes.
class PartialFile : public QIODevice {
public:
    PartialFile(const QString& path, qint64 diskReserve, qint64 sizeLimit)
        : m_file(path)
        , m_diskReserve(diskReserve)
        , m_sizeLimit(sizeLimit)
        , m_size(m_file.size())
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    // Whether a write was refused for lack of room on the disk.
    bool outOfRoom() const { return m_outOfRoom; }
    // Whether a write was refused for taking the file past its size limit.
    bool tooLarge() const { return m_tooLarge; }

    // Drops what an earlier attempt left, for an answer that starts over.
    void restart()
    {
        m_file.close();
        QFile::remove(m_file.fileName());
        m_size = 0;
    }

    // Creates the (possibly empty) file when nothing has been written yet, then closes it.
    void finish()
    {
        if (!ensureOpen())
            throw Failure::of(Failure::Kind::FileSystem, errorString());
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            throw Failure::of(Failure::Kind::FileSystem,
                              QStringLiteral("%1 (%2)").arg(m_file.errorString(), m_file.fileName()));
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_size + size > m_sizeLimit) {
            m_tooLarge = true;
            setErrorString(
                QStringLiteral("el archivo pasa de %1 bytes (%2)").arg(m_sizeLimit).arg(m_file.fileName()));
            return -1;
        }
        if (!ensureOpen() || !roomFor(size))
            return -1;
        const qint64 written = m_file.write(data, size);
        if (written != size)
            setErrorString(QStringLiteral("%1 (%2)").arg(m_file.errorString(), m_file.fileName()));
        m_written += qMax<qint64>(written, 0);
        m_size += qMax<qint64>(written, 0);
        return written;
    }

private:
    // Free space changes with what everything else on the disk does, so it is looked at again every
    // few megabytes rather than estimated once; the reserve covers what is written in between.
    static constexpr qint64 checkEvery = 4 * 1024 * 1024;

    bool roomFor(qint64 size)
    {
        if (m_written + size < m_nextCheck)
            return true;
        m_nextCheck = m_written + size + checkEvery;
        const QStorageInfo disk(QFileInfo(m_file.fileName()).absolutePath());
        if (!disk.isValid() || disk.bytesAvailable() < 0 || disk.bytesAvailable() - size >= m_diskReserve)
            return true;
        m_outOfRoom = true;
        setErrorString(QStringLiteral("quedan %1 bytes libres en %2, se reservan %3")
                           .arg(disk.bytesAvailable())
                           .arg(disk.rootPath())
                           .arg(m_diskReserve));
        return false;
    }

    bool ensureOpen()
    {
        if (m_file.isOpen())
            return true;
        // Appending seeks to the end, which only a file that holds something needs.
        const QIODevice::OpenMode mode = m_file.size() > 0 ? QIODevice::Append : QIODevice::Truncate;
        if (!m_file.open(QIODevice::WriteOnly | mode | QIODevice::Unbuffered)) {
            setErrorString(QStringLiteral("%1 (%2)").arg(m_file.errorString(), m_file.fileName()));
            return false;
        }
        return true;
    }

    QFile m_file;
    qint64 m_diskReserve;
    qint64 m_sizeLimit;
    qint64 m_size; // what the file holds, kept bytes of an earlier attempt included
    qint64 m_written = 0;
    qint64 m_nextCheck = 0;
    bool m_outOfRoom = false;
    bool m_tooLarge = false;
};

// The most a chapter's file may hold: what it is known to weigh, or what its length in bytes would be
// at a bitrate no spoken book reaches, with room to spare; else a fixed ceiling.
qint64 largestFile(const Chapter& chapter, const DownloadLimits& limits)
{
    // Keeps the sums below overflow whatever a catalogue claims; no file comes near it.
    constexpr qint64 huge = qint64(1) << 50;
    if (chapter.sizeBytes)
        return std::min(*chapter.sizeBytes, huge) * 3 / 2 + limits.slack;
    if (chapter.durationSecs && *chapter.durationSecs > 0)
        return std::min(*chapter.durationSecs, huge / limits.bytesPerSecond) * limits.bytesPerSecond +
               limits.slack;
    return limits.ceiling;
}

// Holds the folder chosen for a book whose first record is on its way, so that no other book is given
// it meanwhile; lets it go when the record is written or the attempt ends.
class FolderClaim {
public:
    FolderClaim(QHash<QString, QString>& claims, std::weak_ptr<const bool> alive, QString bookId,
                const QString& folder)
        : m_claims(claims)
        , m_alive(std::move(alive))
        , m_bookId(std::move(bookId))
    {
        m_claims.insert(m_bookId, folder);
    }
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    ~FolderClaim()
    {
        // The service that holds the claims may be gone when an attempt ends.
        if (!m_alive.expired())
            m_claims.remove(m_bookId);
    }

private:
    QHash<QString, QString>& m_claims;
    std::weak_ptr<const bool> m_alive;
    QString m_bookId;
};

QString quoted(const QString& title)
{
    return QStringLiteral("«%1»").arg(title);
}

// A failed transfer, told as the end of the book's download with what stopped it.
Failure interrupted(const QString& title, const Failure& cause)
{
    return Failure(cause.kind(),
                   QCoreApplication::translate("DownloadService", "La descarga de %1 se interrumpió. %2")
                       .arg(quoted(title), cause.message()),
                   cause.detail());
}

Failure unsafeId(const QString& id)
{
    return Failure(Failure::Kind::Other,
                   QCoreApplication::translate(
                       "DownloadService", "Este libro no se puede descargar: su identificador no es válido."),
                   QStringLiteral("identificador no válido para guardar en disco: \"%1\"").arg(id));
}

// Whether a name is short enough for a file system to hold as one folder or file name (255 bytes
// or characters on the common ones), with room for the number a second book's folder gets.
bool fitsOneName(const QString& name)
{
    constexpr qsizetype longest = 255 - 8;
    return name.size() <= longest && QFile::encodeName(name).size() <= longest;
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw Failure::of(Failure::Kind::FileSystem,
                          QStringLiteral("no se pudo crear la carpeta %1").arg(path));
}

// Puts a complete file in place, replacing an older copy in one step on every platform.
void moveIntoPlace(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    if (error)
        throw Failure::of(Failure::Kind::FileSystem,
                          QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(error.message()), to));
}

AudiobookPtr bookFrom(const StoredDownloadedBook& stored)
{
    if (stored.data)
        return Audiobook::fromJsonText(*stored.data);
    if (stored.title) {
        Audiobook book;
        book.id = stored.id;
        book.title = *stored.title;
        book.source = AudiobookSource::downloaded;
        return makeAudiobook(std::move(book));
    }
    return AudiobookPtr();
}

const StoredDownloadedBook* findBook(const QList<StoredDownloadedBook>& books, const QString& id)
{
    for (const StoredDownloadedBook& book : books) {
        if (book.id == id)
            return &book;
    }
    return nullptr;
}

} // namespace

DownloadService::DownloadService(RecordStore& records, QNetworkAccessManager& network, QString documentsDir,
                                 std::chrono::milliseconds inactivityTimeout, DownloadLimits limits)
    : m_records(records)
    , m_network(network)
    , m_documentsDir(std::move(documentsDir))
    , m_inactivityTimeout(inactivityTimeout)
    , m_limits(limits)
{}

QString DownloadService::downloadDir() const
{
    const QString root = rootFor(m_documentsDir);
    makeFolder(root);
    return root;
}

QString DownloadService::partialPath(const QString& path)
{
    return path + QStringLiteral(".part");
}

QCoro::Task<DownloadService::Records*> DownloadService::records()
{
    if (!m_loaded) {
        const StoredDownloads stored = co_await unlessDestroyed(m_lifetime, m_records.downloads());
        // Another caller may have loaded them meanwhile, and changed them since.
        if (!m_loaded) {
            Records loaded;
            loaded.books = stored.books;
            for (const StoredChapterFile& chapter : stored.chapters)
                loaded.files[chapter.bookId].insert(chapter.chapterId, chapter.file);
            m_loaded = std::move(loaded);
        }
    }
    co_return &*m_loaded;
}

QString DownloadService::fullPath(const QString& storedFile) const
{
    if (QDir::isAbsolutePath(storedFile))
        return storedFile;
    return rootFor(m_documentsDir) + QLatin1Char('/') + storedFile;
}

QString DownloadService::folderFor(const Records& records, const QString& bookId) const
{
    if (const StoredDownloadedBook* book = findBook(records.books, bookId);
        book && isSafePathName(book->folder))
        return book->folder;
    if (const auto chosen = m_newFolders.constFind(bookId); chosen != m_newFolders.constEnd())
        return *chosen;
    QSet<QString> taken;
    for (const StoredDownloadedBook& book : records.books)
        taken.insert(book.folder.toCaseFolded());
    for (auto other = m_newFolders.cbegin(); other != m_newFolders.cend(); ++other)
        taken.insert(other.value().toCaseFolded());
    // A folder on disk that no record names may be this book's own, left by a failed first chapter.
    for (const QString& entry :
         QDir(downloadDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry != bookId)
            taken.insert(entry.toCaseFolded());
    }
    QString folder = bookId;
    for (int n = 2; taken.contains(folder.toCaseFolded()); ++n)
        folder = QStringLiteral("%1 (%2)").arg(bookId).arg(n);
    return folder;
}

bool DownloadService::isSafePathName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        QFile::encodeName(name).size() > maxPathNameBytes)
        return false;
    // A NUL ends the name at the system call, so the file written would be another one; other
    // control characters make names that file managers and shells show wrongly.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

QString DownloadService::extensionOf(const QUrl& url)
{
    // Segments are split on the encoded path and then decoded one by one, as a URI's path
    // segments are; the query and fragment play no part.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return {};
    const QString last = QUrl::fromPercentEncoding(segments.last().toUtf8());
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    // Only a short run of letters and digits is an extension; anything else (a separator or a
    // control character decoded from the address, a long tail) would not name one file.
    const QStringView extension = QStringView(last).sliced(dot + 1);
    if (extension.isEmpty() || extension.size() > maxExtensionLength ||
        !std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {};
    return last.mid(dot);
}

QString DownloadService::chapterFileName(const Chapter& chapter)
{
    // The extension only helps a file manager: a name it would make too long goes without.
    const QString name = chapter.id + extensionOf(QUrl(chapter.audioUrl));
    return QFile::encodeName(name).size() > maxPathNameBytes ? chapter.id : name;
}

QCoro::Task<> DownloadService::downloadBook(AudiobookPtr book, ChapterList chapters,
                                            ProgressCallback onProgress)
{
    DownloadProgress progress;
    progress.total = int(chapters.size());
    auto report = [&] {
        if (onProgress)
            onProgress(progress);
    };
    report();
    if (chapters.isEmpty())
        co_return;
    // Nothing is listed or created for a book whose folder, or one of whose chapters' files, could
    // not be named.
    if (!fitsOneName(book->id))
        throw unsafeId(book->id);
    for (const Chapter& chapter : std::as_const(chapters)) {
        const QString fileName = chapterFileName(chapter);
        if (!isSafePathName(chapter.id) || !isSafePathName(fileName) || !fitsOneName(partialPath(fileName)))
            throw unsafeId(chapter.id);
    }
    // Listed before the first byte, so that a download cut at any point still shows, with what it
    // left on disk, until it is resumed or deleted.
    co_await listBook(book, chapters);
    for (const Chapter& chapter : chapters) {
        if (!co_await isChapterDownloaded(book->id, chapter.id)) {
            progress.bytes = 0;
            // Callbacks are named before the co_await: GCC 12 destroys a lambda temporary inside a
            // co_await expression twice.
            std::function<void(qint64)> onBytes = [&](qint64 bytes) {
                progress.bytes = bytes;
                report();
            };
            co_await downloadChapter(book, chapter, chapters, onBytes);
        }
        ++progress.done;
        progress.bytes = 0;
        report();
    }
}

QCoro::Task<> DownloadService::listBook(AudiobookPtr book, ChapterList chapters)
{
    if (!isSafePathName(book->id))
        throw unsafeId(book->id);
    Records* known = co_await records();
    const QString folder = folderFor(*known, book->id);
    std::optional<FolderClaim> claim;
    if (!findBook(known->books, book->id))
        claim.emplace(m_newFolders, m_lifetime, book->id, folder);
    StoredDownloadedBook stored{book->id, book->title, book->toJsonText(), chaptersToJsonText(chapters),
                                folder};
    co_await unlessDestroyed(m_lifetime, m_records.recordChapter(stored, std::nullopt));
    remember(std::move(stored));
}

QCoro::Task<> DownloadService::downloadChapter(AudiobookPtr book, Chapter chapter,
                                               std::optional<ChapterList> bookChapters,
                                               std::function<void(qint64)> onBytes)
{
    const QString fileName = chapterFileName(chapter);
    if (!isSafePathName(book->id))
        throw unsafeId(book->id);
    if (!isSafePathName(chapter.id) || !isSafePathName(fileName))
        throw unsafeId(chapter.id);

    Records* known = co_await records();
    const QString folder = folderFor(*known, book->id);
    std::optional<FolderClaim> claim;
    if (!findBook(known->books, book->id))
        claim.emplace(m_newFolders, m_lifetime, book->id, folder);
    const QDir bookFolder(QDir(downloadDir()).filePath(folder));
    makeFolder(bookFolder.path());
    const QString path = bookFolder.filePath(fileName);

    StoredDownloadedBook stored{book->id, book->title, book->toJsonText(), std::nullopt, folder};
    if (bookChapters)
        stored.chapters = chaptersToJsonText(*bookChapters);
    const StoredChapterFile file{book->id, chapter.id, folder + QLatin1Char('/') + fileName};
    co_await unlessDestroyed(m_lifetime, downloadWithHttp(chapter, path, book->title, std::move(onBytes)));
    // The book's record and the chapter's go in together: a recorded chapter always belongs to a
    // listed book.
    co_await unlessDestroyed(m_lifetime, m_records.recordChapter(stored, file));
    remember(std::move(stored));
    m_loaded->files[book->id].insert(chapter.id, file.file);
}

void DownloadService::remember(StoredDownloadedBook stored)
{
    Records& current = *m_loaded;
    for (StoredDownloadedBook& kept : current.books) {
        if (kept.id == stored.id) {
            kept.title = stored.title;
            kept.data = stored.data;
            if (stored.chapters)
                kept.chapters = stored.chapters;
            kept.folder = stored.folder;
            return;
        }
    }
    // As the database numbers it: after every book listed.
    stored.position = current.books.isEmpty() ? 1 : current.books.last().position + 1;
    current.books.append(std::move(stored));
}

QCoro::Task<> DownloadService::downloadWithHttp(Chapter chapter, QString destination, QString title,
                                                std::function<void(qint64)> onBytes)
{
    const QUrl url(chapter.audioUrl);
    HttpClient http(m_network, m_inactivityTimeout);
    makeFolder(QFileInfo(destination).absolutePath());
    // The body goes to a file beside the chapter's and takes its place only once whole, so a cut
    // transfer never touches an earlier copy; what a cut transfer left is continued next time.
    const QString partial = partialPath(destination);
    qint64 offset = QFileInfo(partial).size();
    PartialFile sink(partial, m_limits.diskReserve, largestFile(chapter, m_limits));
    qint64 base = offset;
    std::function<void(qint64)> reportBytes = [&](qint64 written) {
        if (onBytes)
            onBytes(base + written);
    };
    std::function<void()> restart = [&] {
        sink.restart();
        base = 0;
    };
    int status = 0;
    std::optional<Failure> failure;
    try {
        status = co_await http.download(url, sink, reportBytes, offset, restart, chapter.sizeBytes);
        if (status == 416) {
            // What was kept no longer fits the file on the server: start over.
            restart();
            offset = 0;
            status = co_await http.download(url, sink, reportBytes, 0, {}, chapter.sizeBytes);
        }
    } catch (const Failure& caught) {
        failure = caught;
    }
    if (sink.outOfRoom())
        throw Failure(Failure::Kind::FileSystem,
                      QCoreApplication::translate("DownloadService",
                                                  "No queda espacio en el disco para la descarga de %1.")
                          .arg(quoted(title)),
                      sink.errorString());
    if (sink.tooLarge()) {
        // What came is not the file expected; a later attempt starts afresh.
        sink.restart();
        throw Failure(
            Failure::Kind::MalformedAnswer,
            QCoreApplication::translate(
                "DownloadService", "La descarga de %1 se detuvo: el archivo es mucho mayor de lo esperado.")
                .arg(quoted(title)),
            QStringLiteral("%1, %2").arg(sink.errorString(), url.toString()));
    }
    if (failure)
        throw interrupted(title, *failure);
    if (status == 404 || status == 410)
        throw interrupted(
            title, Failure(Failure::Kind::NotFound,
                           QCoreApplication::translate("DownloadService",
                                                       "El archivo de audio ya no está en el servidor."),
                           QStringLiteral("HTTP %1, %2").arg(status).arg(url.toString())));
    if (status != 200 && status != 206)
        throw interrupted(title, Failure(Failure::Kind::ServerStatus,
                                         QCoreApplication::translate(
                                             "DownloadService", "El servidor respondió con un error (%1).")
                                             .arg(status),
                                         url.toString()));
    sink.finish();
    moveIntoPlace(partial, destination);
}

QCoro::Task<bool> DownloadService::isChapterDownloaded(QString bookId, QString chapterId)
{
    const Records* known = co_await records();
    co_return known->files.value(bookId).contains(chapterId);
}

QCoro::Task<std::optional<QString>> DownloadService::getLocalPath(QString bookId, QString chapterId)
{
    const Records* known = co_await records();
    const QHash<QString, QString> files = known->files.value(bookId);
    const auto found = files.constFind(chapterId);
    if (found == files.constEnd())
        co_return std::nullopt;
    co_return fullPath(*found);
}

QCoro::Task<ChapterList> DownloadService::applyLocalPaths(QString bookId, ChapterList chapters)
{
    ChapterList result;
    result.reserve(chapters.size());
    for (const Chapter& chapter : chapters) {
        const std::optional<QString> path = co_await getLocalPath(bookId, chapter.id);
        if (!path) {
            result.append(chapter);
            continue;
        }
        Chapter local = chapter;
        local.localPath = *path;
        result.append(local);
    }
    co_return result;
}

QCoro::Task<QStringList> DownloadService::getDownloadedBookIds()
{
    const Records* known = co_await records();
    QStringList ids;
    for (const StoredDownloadedBook& book : known->books)
        ids.append(book.id);
    co_return ids;
}

QCoro::Task<AudiobookPtr> DownloadService::getBookMetadata(QString bookId)
{
    const Records* known = co_await records();
    const StoredDownloadedBook* book = findBook(known->books, bookId);
    co_return book ? bookFrom(*book) : AudiobookPtr();
}

QCoro::Task<QStringList> DownloadService::getIncompleteBookIds()
{
    const Records* known = co_await records();
    QStringList ids;
    for (const StoredDownloadedBook& book : known->books) {
        if (!book.chapters)
            continue;
        const QHash<QString, QString> files = known->files.value(book.id);
        // A chapter list that cannot be read tells nothing of what is missing.
        ChapterList expected;
        try {
            expected = chaptersFromJsonText(*book.chapters);
        } catch (const Failure&) {
            continue;
        }
        if (std::any_of(expected.cbegin(), expected.cend(),
                        [&](const Chapter& chapter) { return !files.contains(chapter.id); }))
            ids.append(book.id);
    }
    co_return ids;
}

QCoro::Task<QList<AudiobookPtr>> DownloadService::getAllDownloadedBooks()
{
    const Records* known = co_await records();
    QList<AudiobookPtr> books;
    for (const StoredDownloadedBook& stored : known->books) {
        if (AudiobookPtr book = bookFrom(stored))
            books.append(std::move(book));
    }
    co_return books;
}

QCoro::Task<std::optional<ChapterList>> DownloadService::getStoredChapters(QString bookId)
{
    const Records* known = co_await records();
    const StoredDownloadedBook* book = findBook(known->books, bookId);
    if (!book || !book->chapters)
        co_return std::nullopt;
    co_return chaptersFromJsonText(*book->chapters);
}

QCoro::Task<qint64> DownloadService::getDownloadSize()
{
    const QString root = downloadDir();
    // Named before the co_await: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<qint64()> count = [root] {
        qint64 total = 0;
        QDirIterator entries(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (entries.hasNext()) {
            entries.next();
            total += entries.fileInfo().size();
        }
        return total;
    };
    co_return co_await inBackground<qint64>(std::move(count));
}

QCoro::Task<> DownloadService::deleteBookDownloads(QString bookId)
{
    const Records* known = co_await records();
    const QString root = downloadDir();
    // An id that cannot name a folder never had one: its records go, no folder is touched. A book
    // without a record of its folder had the one named by its id, unless another book owns that.
    QString folder;
    if (const StoredDownloadedBook* book = findBook(known->books, bookId);
        book && isSafePathName(book->folder))
        folder = book->folder;
    else if (isSafePathName(bookId) && folderFor(*known, bookId) == bookId)
        folder = bookId;
    // The records go first, in one transaction, so that no record ever names a file that is gone;
    // a stop in between leaves files without records, which a later download overwrites.
    std::optional<StoredDownloadedBook> book;
    if (const StoredDownloadedBook* stored = findBook(known->books, bookId))
        book = *stored;
    QList<StoredChapterFile> chapters;
    const QHash<QString, QString> files = known->files.value(bookId);
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        chapters.append({bookId, file.key(), file.value()});
    co_await unlessDestroyed(m_lifetime, m_records.deleteDownloadedBook(bookId));
    Records* current = co_await records();
    current->files.remove(bookId);
    current->books.removeIf([&](const StoredDownloadedBook& kept) { return kept.id == bookId; });

    if (folder.isEmpty())
        co_return;
    const QString bookFolder = QDir::cleanPath(QDir(root).filePath(folder));
    std::function<bool()> remove = [bookFolder] {
        return !QFileInfo(bookFolder).isDir() || QDir(bookFolder).removeRecursively();
    };
    const bool removed = co_await unlessDestroyed(m_lifetime, inBackground<bool>(std::move(remove)));
    if (removed)
        co_return;
    // The folder stays, so its records come back, the book in its old place.
    co_await unlessDestroyed(m_lifetime, m_records.restoreDownloadedBook(book, chapters));
    Records* restored = co_await records();
    if (!chapters.isEmpty())
        restored->files.insert(bookId, files);
    if (book) {
        qsizetype at = 0;
        while (at < restored->books.size() && restored->books[at].position < book->position)
            ++at;
        restored->books.insert(at, *book);
    }
    throw Failure(Failure::Kind::FileSystem,
                  QCoreApplication::translate("DownloadService", "No se pudo borrar la descarga del disco."),
                  QStringLiteral("no se pudo borrar la carpeta %1").arg(bookFolder));
}
