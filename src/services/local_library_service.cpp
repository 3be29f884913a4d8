#include "services/local_library_service.h"

#include "records/failure.h"
#include "services/background.h"
#include "services/device_tags.h"
#include "services/download_service.h"
#include "services/logging.h"
#include "services/record_store.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(QUILLORA_PORTABLE_FOLDER_WALK)
#include <dirent.h>
#include <sys/stat.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace {

// The part of a name from its last "." on; none when there is no dot or the dot comes first.
qsizetype extensionStart(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? -1 : dot;
}

Failure listingError(const QString& folder, const QString& reason)
{
    return Failure(Failure::Kind::FileSystem, QStringLiteral("No se pudo leer la carpeta de audiolibros."),
                   QStringLiteral("no se pudo listar la carpeta %1: %2").arg(folder, reason));
}

// Names as a reader orders them: numbers by value ("Capítulo 2" before "Capítulo 10"), capitals
// with small letters, Spanish letters where Spanish puts them.
QCollator naturalOrder()
{
    QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

struct PendingFile {
    QString name;
    QString path;
};

// Audio files grouped by the folder that directly holds them, groups in order of their first file.
struct Grouping {
    QList<QPair<QString, QList<PendingFile>>> groups;

    // Starts a folder's group on its first audio file; gives the group's index.
    qsizetype groupFor(qsizetype& group, const QString& folder)
    {
        if (group < 0) {
            group = groups.size();
            groups.append({folder, {}});
        }
        return group;
    }

    // Each group's files in natural order of their names; names that order alike (differing only in
    // case) by their character codes, so the order never depends on the listing's.
    LocalLibraryService::FolderGroups sorted()
    {
        const QCollator collator = naturalOrder();
        LocalLibraryService::FolderGroups result;
        result.reserve(groups.size());
        for (auto& [folder, files] : groups) {
            struct Keyed {
                QCollatorSortKey key;
                const PendingFile* file;
            };
            std::vector<Keyed> keyed;
            keyed.reserve(size_t(files.size()));
            for (const PendingFile& file : files)
                keyed.push_back({collator.sortKey(file.name), &file});
            std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
                const int order = a.key.compare(b.key);
                return order != 0 ? order < 0 : a.file->name < b.file->name;
            });
            QStringList paths;
            paths.reserve(files.size());
            for (const Keyed& entry : keyed)
                paths.append(entry.file->path);
            result.append({folder, paths});
        }
        return result;
    }
};

#if defined(Q_OS_UNIX) && !defined(QUILLORA_PORTABLE_FOLDER_WALK)

// The audio test on a name's bytes, so names of other files are never decoded.
bool hasAudioExtension(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() < 3 || extension.size() > 4)
        return false;
    char lower[4];
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    const std::string_view folded(lower, extension.size());
    return folded == "mp3" || folded == "m4b" || folded == "m4a" || folded == "ogg" || folded == "flac" ||
           folded == "wav";
}

// Whether a name is valid UTF-8. Bytes that are not would become replacement characters in text,
// giving a path that leads nowhere, so such folders and files are left out.
bool isUtf8(std::string_view name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    Q_UNUSED(text);
    return !decoder.hasError();
}

// A pre-order walk with readdir: a folder's entries in listing order, each subfolder walked when it
// is met. Links are neither followed nor kept. Names are UTF-8 bytes on the platforms served here;
// names that are not valid UTF-8 are passed over. A subfolder that cannot be read is passed over
// too; only the root's own listing fails the walk. The folder `leftOut` names is not entered.
struct FolderWalk {
    Grouping& grouping;
    std::optional<std::pair<dev_t, ino_t>> leftOut;

    FolderWalk(Grouping& grouping, const QString& leftOutPath)
        : grouping(grouping)
    {
        struct stat info;
        if (!leftOutPath.isEmpty() && ::stat(QFile::encodeName(leftOutPath).constData(), &info) == 0)
            leftOut = std::pair(info.st_dev, info.st_ino);
    }

    void walk(std::string& path, bool root)
    {
        struct Entry {
            std::string name;
            unsigned char type;
        };
        // The whole folder is read, and closed, before its subfolders are opened, so a deep tree
        // holds one folder open at a time.
        std::vector<Entry> entries;
        {
            DIR* folder = ::opendir(path.c_str());
            if (!folder) {
                if (root)
                    throw failure(path, errno);
                return;
            }
            // The folder itself, opened, is compared: the same folder reached by another path is
            // still left out.
            struct stat info;
            if (leftOut && ::fstat(::dirfd(folder), &info) == 0 &&
                std::pair(info.st_dev, info.st_ino) == *leftOut) {
                ::closedir(folder);
                return;
            }
            errno = 0;
            while (const dirent* entry = ::readdir(folder)) {
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                entries.push_back({name, entry->d_type});
                errno = 0;
            }
            const int error = errno;
            ::closedir(folder);
            if (error && root)
                throw failure(path, error);
            if (error)
                return;
        }

        const size_t base = path.size();
        qsizetype group = -1;
        QString folderText;
        for (Entry& entry : entries) {
            path.append(1, '/').append(entry.name);
            unsigned char type = entry.type;
            if (type == DT_UNKNOWN) {
                // The file system gave no type with the name: ask for it, without following a link.
                struct stat info;
                type = ::lstat(path.c_str(), &info) != 0 ? DT_UNKNOWN
                       : S_ISDIR(info.st_mode)           ? DT_DIR
                       : S_ISREG(info.st_mode)           ? DT_REG
                                                         : DT_UNKNOWN;
            }
            if (type == DT_DIR && isUtf8(entry.name)) {
                walk(path, false);
            } else if (type == DT_REG && hasAudioExtension(entry.name) && isUtf8(entry.name)) {
                if (folderText.isNull())
                    folderText = QString::fromUtf8(path.data(), qsizetype(base));
                grouping.groups[grouping.groupFor(group, folderText)].second.append(
                    {QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size())),
                     QString::fromUtf8(path.data(), qsizetype(path.size()))});
            }
            path.resize(base);
        }
    }

    static Failure failure(const std::string& path, int error)
    {
        return listingError(QString::fromUtf8(path.data(), qsizetype(path.size())),
                            QString::fromLocal8Bit(std::strerror(error)));
    }
};

void groupFolder(Grouping& grouping, const QString& root, const QString& leftOut)
{
    std::string path = root.toUtf8().toStdString();
    FolderWalk(grouping, leftOut).walk(path, true);
}

#else

// The portable walk: the same order and rules through std::filesystem. A link, or any other reparse
// point, is neither followed nor kept.
void walkPortably(Grouping& grouping, const std::filesystem::path& folder,
                  const std::filesystem::path& leftOut, bool root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!leftOut.empty() && fs::equivalent(folder, leftOut, error))
        return;
    fs::directory_iterator entries(folder, error);
    const QString folderText = QDir::fromNativeSeparators(QString::fromStdU16String(folder.u16string()));
    if (error && root)
        throw listingError(folderText, QString::fromLocal8Bit(error.message()));
    if (error)
        return;
    qsizetype group = -1;
    for (const fs::directory_iterator end; entries != end;) {
        const fs::directory_entry& entry = *entries;
        std::error_code statusError;
        const fs::file_type type = entry.symlink_status(statusError).type();
        if (!statusError && type == fs::file_type::directory) {
            walkPortably(grouping, entry.path(), leftOut, false);
        } else if (!statusError && type == fs::file_type::regular) {
            const QString name = QString::fromStdU16String(entry.path().filename().u16string());
            if (LocalLibraryService::isAudioFileName(name))
                grouping.groups[grouping.groupFor(group, folderText)].second.append(
                    {name, folderText + QLatin1Char('/') + name});
        }
        entries.increment(error);
        if (error && root)
            throw listingError(folderText, QString::fromLocal8Bit(error.message()));
        if (error)
            return;
    }
}

void groupFolder(Grouping& grouping, const QString& root, const QString& leftOut)
{
    const auto native = [](const QString& path) {
        return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
    };
    walkPortably(grouping, native(root), leftOut.isEmpty() ? std::filesystem::path() : native(leftOut), true);
}

#endif

QString spaced(QString text, std::initializer_list<QChar> marks)
{
    for (QChar mark : marks)
        text.replace(mark, QLatin1Char(' '));
    return text;
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A book or author named by its folder: the folder's own name, "_" and "-" read as spaces.
QString titleFromFolder(const QString& folder)
{
    return spaced(lastComponent(folder), {QLatin1Char('_'), QLatin1Char('-')});
}

} // namespace

LocalLibraryService::LocalLibraryService(RecordStore& records, QString documentsDir,
                                         QProcessEnvironment environment, QStringList userFolders,
                                         QString coversDir)
    : m_records(records)
    , m_documentsDir(std::move(documentsDir))
    , m_environment(std::move(environment))
    , m_userFolders(std::move(userFolders))
    , m_coversDir(std::move(coversDir))
{}

LocalLibraryService::~LocalLibraryService()
{
    // A reading of tags still running ends at its next book.
    m_stopReading->store(true);
}

QStringList LocalLibraryService::standardUserFolders()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList folders;
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                                QStandardPaths::DocumentsLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QDir::cleanPath(path) != home)
            folders.append(path);
    }
    return folders;
}

QString LocalLibraryService::downloadRoot() const
{
    return DownloadService::rootFor(m_documentsDir);
}

bool LocalLibraryService::isAudioFileName(const QString& name)
{
    const qsizetype dot = extensionStart(name);
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot).toLower();
    static const QStringList audio{QStringLiteral(".mp3"), QStringLiteral(".m4b"),  QStringLiteral(".m4a"),
                                   QStringLiteral(".ogg"), QStringLiteral(".flac"), QStringLiteral(".wav")};
    return audio.contains(extension);
}

QString LocalLibraryService::folderBookId(const QString& folderPath)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : folderPath.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return QStringLiteral("local_") + QString::number(hash);
}

QCoro::Task<bool> LocalLibraryService::requestPermissions()
{
    co_return true;
}

QStringList LocalLibraryService::scanRoots() const
{
    QStringList roots;
    const QString profile = m_environment.value(QStringLiteral("USERPROFILE"));
    const QStringList candidates = !profile.isEmpty()
                                       ? QStringList{QDir(profile).filePath(QStringLiteral("Downloads")),
                                                     QDir(profile).filePath(QStringLiteral("Music")),
                                                     QDir(profile).filePath(QStringLiteral("Documents"))}
                                       : m_userFolders;
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo::exists(candidate))
            roots.append(QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()));
    }
    return roots;
}

QCoro::Task<LocalLibraryService::FolderGroups> LocalLibraryService::groupAudioFiles(QString root,
                                                                                    QString leftOut)
{
    // Named before it is awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<FolderGroups()> listing = [root, leftOut] {
        Grouping grouping;
        groupFolder(grouping, root, leftOut);
        return grouping.sorted();
    };
    co_return co_await inBackground<FolderGroups>(std::move(listing));
}

QCoro::Task<QList<AudiobookPtr>> LocalLibraryService::scanDevice()
{
    const QStringList roots = scanRoots();

    // Folder path → files; a folder reached again from a later root takes the later list. The app's
    // own downloads are listed as downloaded books already, so their folder is left out. A root that
    // cannot be listed is passed over while another one can.
    FolderGroups merged;
    QHash<QString, qsizetype> positions;
    std::optional<Failure> unreadable;
    bool anyRead = false;
    for (const QString& root : roots) {
        FolderGroups groups;
        try {
            groups = co_await groupAudioFiles(root, downloadRoot());
            anyRead = true;
        } catch (const Failure& failure) {
            if (!unreadable)
                unreadable = failure;
            continue;
        }
        for (const FolderGroup& group : groups) {
            const auto found = positions.constFind(group.first);
            if (found != positions.constEnd()) {
                merged[*found].second = group.second;
            } else {
                positions.insert(group.first, merged.size());
                merged.append(group);
            }
        }
    }
    if (!anyRead && unreadable)
        throw *unreadable;

    // A folder below the roots that holds several books is taken as their author until tags say more.
    const auto parentOf = [](const QString& folder) {
        return folder.left(folder.lastIndexOf(QLatin1Char('/')));
    };
    QHash<QString, int> booksIn;
    for (const FolderGroup& group : std::as_const(merged))
        ++booksIn[parentOf(group.first)];
    const auto authorOf = [&](const QString& folder) -> std::optional<QString> {
        const QString parent = parentOf(folder);
        if (booksIn.value(parent) < 2 || roots.contains(parent))
            return std::nullopt;
        return titleFromFolder(parent);
    };

    QList<FolderBook> found;
    found.reserve(merged.size());
    for (const auto& [folder, files] : std::as_const(merged))
        found.append(
            {folder, deviceBook(folderBookId(folder), titleFromFolder(folder), files, authorOf(folder))});

    // Until their tags are read again, books found before keep what the tags gave them, so a rescan
    // does not show the folder names for a moment.
    QList<FolderBook> shown = found;
    if (m_scanned) {
        QHash<QString, AudiobookPtr> before;
        for (const AudiobookPtr& book : std::as_const(*m_scanned))
            before.insert(book->id, book);
        for (FolderBook& book : shown) {
            const AudiobookPtr previous = before.value(book.made.book->id);
            if (!previous)
                continue;
            Audiobook kept = *book.made.book;
            kept.title = previous->title;
            kept.author = previous->author;
            kept.coverUrl = previous->coverUrl;
            book.made.book = makeAudiobook(std::move(kept));
        }
    }

    const quint64 generation = ++m_savedScans;
    QList<AudiobookPtr> books = co_await saveScannedBooks(std::move(shown));
    readTagsLater(std::move(found), generation);
    co_return books;
}

LocalLibraryService::DeviceBook LocalLibraryService::deviceBook(const QString& id, const QString& title,
                                                                const QStringList& files,
                                                                std::optional<QString> author)
{
    Audiobook book;
    book.id = id;
    book.title = title;
    book.author = std::move(author);
    book.totalTimeFormatted = QStringLiteral("%1 archivos").arg(files.size());
    book.source = AudiobookSource::downloaded;

    ChapterList chapters;
    chapters.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = lastComponent(files[i]);
        Chapter chapter;
        chapter.id = book.id + QLatin1Char('-') + QString::number(i);
        chapter.title = spaced(name.left(extensionStart(name)), {QLatin1Char('_')});
        chapter.audioUrl = QString::fromUtf8(QUrl::fromLocalFile(files[i]).toEncoded());
        chapter.sectionNumber = i + 1;
        chapter.localPath = files[i];
        chapters.append(chapter);
    }
    return {makeAudiobook(std::move(book)), std::move(chapters)};
}

QCoro::Task<LocalLibraryService::OpenedBook> LocalLibraryService::bookFromPaths(QStringList paths)
{
    // Folders give their audio files, a folder's own before its subfolders'; files given directly
    // come after them, in natural order of their names.
    QStringList files;
    QStringList givenFiles;
    QStringList rejected;
    QStringList folders;
    bool onlyOneFolderOwnFiles = false;
    for (const QString& path : std::as_const(paths)) {
        const QFileInfo info(path);
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        if (info.isDir()) {
            FolderGroups groups = co_await groupAudioFiles(absolute);
            const QCollator collator = naturalOrder();
            std::sort(groups.begin(), groups.end(), [&](const FolderGroup& a, const FolderGroup& b) {
                if ((a.first == absolute) != (b.first == absolute))
                    return a.first == absolute;
                const int order = collator.compare(a.first, b.first);
                return order != 0 ? order < 0 : a.first < b.first;
            });
            if (groups.isEmpty())
                rejected.append(path);
            onlyOneFolderOwnFiles = groups.size() == 1 && groups.first().first == absolute;
            for (const FolderGroup& group : std::as_const(groups))
                files.append(group.second);
            folders.append(absolute);
        } else if (info.isFile() && isAudioFileName(info.fileName())) {
            givenFiles.append(absolute);
        } else {
            rejected.append(path);
        }
    }
    const QCollator collator = naturalOrder();
    std::stable_sort(givenFiles.begin(), givenFiles.end(), [&](const QString& a, const QString& b) {
        return collator.compare(lastComponent(a), lastComponent(b)) < 0;
    });
    files.append(givenFiles);
    files.removeDuplicates();
    if (files.isEmpty()) {
        const QString name = paths.isEmpty() ? QString() : rejected.value(0, paths.first());
        throw Failure(Failure::Kind::NotFound,
                      QStringLiteral("«%1» no es un archivo de audio ni una carpeta con audio.").arg(name),
                      QStringLiteral("no audio in %1").arg(paths.join(QStringLiteral(", "))));
    }

    // One folder holding its chapters directly is the book the device scan finds there, with the same
    // id, so both share the saved position. Any other choice of files is a book of its own.
    const bool scannedFolder = folders.size() == 1 && givenFiles.isEmpty() && onlyOneFolderOwnFiles;
    const QString id =
        scannedFolder ? folderBookId(folders.first()) : folderBookId(files.join(QLatin1Char('\n')));
    QString title;
    if (folders.size() == 1 && givenFiles.isEmpty())
        title = titleFromFolder(folders.first());
    else if (files.size() == 1)
        title = spaced(lastComponent(files.first()).left(extensionStart(lastComponent(files.first()))),
                       {QLatin1Char('_')});
    else
        title = titleFromFolder(QFileInfo(files.first()).absolutePath());
    co_return OpenedBook{deviceBook(id, title, files), rejected};
}

QCoro::Task<QList<AudiobookPtr>> LocalLibraryService::saveScannedBooks(QList<FolderBook> found)
{
    // Books in natural order of their titles; folders of the same title by their paths.
    const QCollator collator = naturalOrder();
    std::sort(found.begin(), found.end(), [&](const FolderBook& a, const FolderBook& b) {
        const int order = collator.compare(a.made.book->title, b.made.book->title);
        return order != 0 ? order < 0 : a.folder < b.folder;
    });
    QList<AudiobookPtr> books;
    QList<ScannedBookRow> rows;
    books.reserve(found.size());
    rows.reserve(found.size());
    for (const FolderBook& book : std::as_const(found)) {
        books.append(book.made.book);
        rows.append(
            {book.made.book->id, book.made.book->toJsonText(), chaptersToJsonText(book.made.chapters)});
    }
    co_await unlessDestroyed(m_lifetime, m_records.replaceScan(std::move(rows)));
    m_scanned = books;
    emit scannedBooksChanged(books);
    co_return books;
}

void LocalLibraryService::readTagsLater(QList<FolderBook> found, quint64 generation)
{
    m_untagged = qMakePair(std::move(found), generation);
    if (!m_readingTags)
        readPendingTags();
}

QCoro::Task<> LocalLibraryService::readPendingTags()
{
    m_readingTags = true;
    const std::weak_ptr<const bool> alive = m_lifetime;
    while (m_untagged) {
        auto [found, generation] = std::move(*m_untagged);
        m_untagged.reset();
        try {
            co_await readTags(std::move(found), generation);
        } catch (...) {
            if (alive.expired())
                co_return;
            qCWarning(lcScan).noquote()
                << "could not read the tags:" << Failure::from(std::current_exception()).detail();
        }
    }
    m_readingTags = false;
}

QCoro::Task<> LocalLibraryService::readTags(QList<FolderBook> found, quint64 generation)
{
    QHash<QString, StoredDeviceFile> known = co_await unlessDestroyed(m_lifetime, m_records.deviceFiles());
    // Named before it is awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<device_tags::TaggedScan()> reading = [found = std::move(found), known = std::move(known),
                                                        coversDir = m_coversDir, stop = m_stopReading] {
        return device_tags::tagBooks(found, known, coversDir, *stop);
    };
    device_tags::TaggedScan tagged =
        co_await unlessDestroyed(m_lifetime, inBackground<device_tags::TaggedScan>(std::move(reading)));
    if (!tagged.read.isEmpty() || !tagged.gone.isEmpty())
        co_await unlessDestroyed(m_lifetime, m_records.updateDeviceFiles(tagged.read, tagged.gone));
    // The files' rows hold for any scan; the books only while no later scan has been stored.
    if (generation == m_savedScans)
        co_await saveScannedBooks(std::move(tagged.books));
}

ChapterList LocalLibraryService::scannedChaptersFromText(const QString& text)
{
    return chaptersFromJsonText(text);
}

QCoro::Task<QList<AudiobookPtr>> LocalLibraryService::getScannedBooks()
{
    if (!m_scanned) {
        QList<AudiobookPtr> stored = co_await unlessDestroyed(m_lifetime, m_records.scannedBooks());
        // A scan that ended meanwhile holds the newer list.
        if (!m_scanned)
            m_scanned = std::move(stored);
    }
    co_return *m_scanned;
}

QCoro::Task<ChapterList> LocalLibraryService::getChaptersForBook(QString bookId)
{
    const std::optional<QString> text = co_await m_records.scannedChapters(bookId);
    if (!text)
        co_return ChapterList();
    co_return scannedChaptersFromText(*text);
}
