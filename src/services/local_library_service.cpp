// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/local_library_service.h"

#include "records/failure.h"
#include "services/audio_content.h"
#include "services/background.h"
#include "services/device_tags.h"
#include "services/download_service.h"
#include "services/logging.h"
#include "services/record_store.h"

#include <QCollator>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(QUILLORA_PORTABLE_FOLDER_WALK)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    LocalLibraryService::FolderGroups sorted(const QCollator& collator)
    {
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
    using FolderId = std::pair<dev_t, ino_t>;
    struct Entry {
        std::string name;
        unsigned char type;
    };

    Grouping& grouping;
    std::optional<FolderId> leftOut;

    static std::optional<FolderId> folderId(const QString& path)
    {
        struct stat info;
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
            return std::nullopt;
        return FolderId(info.st_dev, info.st_ino);
    }

    // The root's subfolders are walked and their files ordered on several threads, and their groups
    // are joined in listing order: the same groups in the same order as one walk gives.
    LocalLibraryService::FolderGroups walkRoot(std::string& path)
    {
        std::vector<Entry> entries;
        if (!read(path, true, entries))
            return {};
        const size_t base = path.size();
        std::vector<size_t> folders;
        for (size_t i = 0; i < entries.size(); ++i) {
            path.append(1, '/').append(entries[i].name);
            entries[i].type = typeOf(path, entries[i]);
            path.resize(base);
            if (entries[i].type == DT_DIR)
                folders.push_back(i);
        }
        std::vector<LocalLibraryService::FolderGroups> found(folders.size());
        std::atomic<size_t> next = 0;
        const auto work = [&] {
            const QCollator collator = naturalOrder();
            std::string subfolder = path;
            for (size_t i; (i = next++) < folders.size();) {
                subfolder.resize(base);
                subfolder.append(1, '/').append(entries[folders[i]].name);
                Grouping grouping;
                FolderWalk{grouping, leftOut}.walk(subfolder);
                found[i] = grouping.sorted(collator);
            }
        };
        std::vector<std::thread> helpers;
        const size_t threads = std::min(folders.size(), size_t(std::max(1, QThread::idealThreadCount())));
        for (size_t i = 1; i < threads; ++i)
            helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers)
            helper.join();

        // The root's own files make a group where the first of them is met.
        LocalLibraryService::FolderGroups result;
        std::optional<qsizetype> ownAt;
        qsizetype ownGroup = -1;
        QString folderText;
        size_t walked = 0;
        for (const Entry& entry : entries) {
            if (entry.type == DT_DIR) {
                result.append(std::move(found[walked++]));
            } else {
                add(path, entry.name, entry.type, ownGroup, folderText);
                if (ownGroup >= 0 && !ownAt)
                    ownAt = result.size();
            }
        }
        if (ownAt)
            result.insert(*ownAt, grouping.sorted(naturalOrder()).constFirst());
        return result;
    }

    void walk(std::string& path)
    {
        std::vector<Entry> entries;
        if (!read(path, false, entries))
            return;
        const size_t base = path.size();
        qsizetype group = -1;
        QString folderText;
        for (const Entry& entry : entries) {
            path.append(1, '/').append(entry.name);
            const unsigned char type = typeOf(path, entry);
            if (type == DT_DIR)
                walk(path);
            path.resize(base);
            if (type != DT_DIR)
                add(path, entry.name, type, group, folderText);
        }
    }

    // Reads the folder's entries whole, and closes it, before its subfolders are opened, so a deep
    // tree holds one folder open at a time. False when the folder is not to be entered or could not
    // be read; a root that cannot be read throws.
    bool read(const std::string& path, bool root, std::vector<Entry>& entries) const
    {
        DIR* folder = ::opendir(path.c_str());
        if (!folder) {
            if (root)
                throw failure(path, errno);
            return false;
        }
        // The folder itself, opened, is compared: the same folder reached by another path is still
        // left out.
        struct stat info;
        if (leftOut && ::fstat(::dirfd(folder), &info) == 0 &&
            FolderId(info.st_dev, info.st_ino) == *leftOut) {
            ::closedir(folder);
            return false;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(folder)) {
            // Hidden files and folders (".oculto.mp3", ".carpeta/"), and "." and "..".
            if (entry->d_name[0] == '.')
                continue;
            entries.push_back({entry->d_name, entry->d_type});
            errno = 0;
        }
        const int error = errno;
        ::closedir(folder);
        if (error && root)
            throw failure(path, error);
        return !error;
    }

    // The entry's type, as DT_DIR for a folder to walk and DT_REG for a file; asked of the file
    // system, without following a link, when the listing gave none. `path` ends with the entry.
    static unsigned char typeOf(const std::string& path, const Entry& entry)
    {
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            type = ::lstat(path.c_str(), &info) != 0 ? DT_UNKNOWN
                   : S_ISDIR(info.st_mode)           ? DT_DIR
                   : S_ISREG(info.st_mode)           ? DT_REG
                                                     : DT_UNKNOWN;
        }
        // A folder whose name is not UTF-8 is passed over like any other entry that is no file.
        if (type == DT_DIR && !isUtf8(entry.name))
            return DT_UNKNOWN;
        return type;
    }

    // Adds a file of the folder at `path` to the folder's group, if it is an audio file; the group
    // starts with the first one.
    void add(std::string& path, const std::string& name, unsigned char type, qsizetype& group,
             QString& folderText)
    {
        if (type != DT_REG || !hasAudioExtension(name) || !isUtf8(name))
            return;
        path.append(1, '/').append(name);
        const bool audio = startsAsAudio(path);
        path.resize(path.size() - name.size() - 1);
        if (!audio)
            return;
        if (folderText.isNull())
            folderText = QString::fromUtf8(path.data(), qsizetype(path.size()));
        const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
        grouping.groups[grouping.groupFor(group, folderText)].second.append(
            {text, folderText + QLatin1Char('/') + text});
    }

    // Whether the file at `path` begins as audio does: an empty file, or a text named ".mp3", does not.
    static bool startsAsAudio(const std::string& path)
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (file < 0)
            return false;
        char head[audio_content::headLength];
        ssize_t read;
        do {
            read = ::read(file, head, sizeof head);
        } while (read < 0 && errno == EINTR);
        ::close(file);
        return read > 0 && audio_content::looksLikeAudio(QByteArrayView(head, qsizetype(read)));
    }

    static Failure failure(const std::string& path, int error)
    {
        return listingError(QString::fromUtf8(path.data(), qsizetype(path.size())),
                            QString::fromLocal8Bit(std::strerror(error)));
    }
};

LocalLibraryService::FolderGroups groupFolder(const QString& root, const QString& leftOut)
{
    std::string path = root.toUtf8().toStdString();
    Grouping own;
    return FolderWalk{own, FolderWalk::folderId(leftOut)}.walkRoot(path);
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
        // Hidden files and folders are passed over.
        const bool shown = !entry.path().filename().native().starts_with(fs::path::value_type('.'));
        if (shown && !statusError && type == fs::file_type::directory) {
            walkPortably(grouping, entry.path(), leftOut, false);
        } else if (shown && !statusError && type == fs::file_type::regular) {
            const QString name = QString::fromStdU16String(entry.path().filename().u16string());
            if (LocalLibraryService::isAudioFileName(name) &&
                audio_content::fileLooksLikeAudio(folderText + QLatin1Char('/') + name))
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

LocalLibraryService::FolderGroups groupFolder(const QString& root, const QString& leftOut)
{
    const auto native = [](const QString& path) {
        return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
    };
    Grouping grouping;
    walkPortably(grouping, native(root), leftOut.isEmpty() ? std::filesystem::path() : native(leftOut), true);
    return grouping.sorted(naturalOrder());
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

// A device book before its tags: its length is its number of files.
Audiobook deviceRecord(const QString& id, const QString& title, qsizetype files,
                       std::optional<QString> author)
{
    Audiobook book;
    book.id = id;
    book.title = title;
    book.author = std::move(author);
    book.totalTimeFormatted = QStringLiteral("%1 archivos").arg(files);
    book.source = AudiobookSource::downloaded;
    return book;
}

// Files' URLs as QUrl::fromLocalFile(path).toEncoded() gives them, with QUrl asked once per folder:
// it takes microseconds per path, which a scan of ten thousand files feels. A name is encoded as
// QUrl encodes a path's characters; names with characters beyond the first plane, which QUrl treats
// unlike their UTF-8, are left to QUrl.
class FileUrls {
public:
    QString of(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView name = QStringView(path).mid(slash + 1);
        if (slash < 0 || std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); }))
            return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
        const QStringView folder = QStringView(path).left(slash + 1);
        if (folder != m_folder) {
            m_folder = folder.toString();
            m_prefix = QString::fromLatin1(QUrl::fromLocalFile(m_folder).toEncoded());
        }
        return m_prefix + QString::fromLatin1(QUrl::toPercentEncoding(name.toString(), "!$&'()*+,;=:@[]"));
    }

private:
    QString m_folder;
    QString m_prefix;
};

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
    std::function<FolderGroups()> listing = [root, leftOut] { return groupFolder(root, leftOut); };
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

    // Until tags say more, a book is named by its folder, and a folder directly in a root that holds
    // several books is taken as their author. A book deeper down is named by its path below the root
    // ("Serie — Tomo 1 — Parte A"): its folder's name alone says too little.
    const auto parentOf = [](const QString& folder) {
        return folder.left(folder.lastIndexOf(QLatin1Char('/')));
    };
    QHash<QString, int> booksIn;
    for (const FolderGroup& group : std::as_const(merged))
        ++booksIn[parentOf(group.first)];
    const auto below = [&](const QString& folder) {
        QString nearest;
        for (const QString& root : roots) {
            if (root.size() > nearest.size() && folder.startsWith(root + QLatin1Char('/')))
                nearest = root;
        }
        return nearest.isEmpty() ? QStringList() : folder.mid(nearest.size() + 1).split(QLatin1Char('/'));
    };
    const auto nameOf = [&](const QString& folder) -> std::pair<QString, std::optional<QString>> {
        const QStringList parts = below(folder);
        if (parts.size() <= 1)
            return {titleFromFolder(folder), std::nullopt};
        if (parts.size() == 2) {
            if (booksIn.value(parentOf(folder)) < 2)
                return {titleFromFolder(folder), std::nullopt};
            return {titleFromFolder(folder), titleFromFolder(parts.first())};
        }
        QStringList names;
        for (const QString& part : parts)
            names.append(titleFromFolder(part));
        return {names.join(QStringLiteral(" — ")), std::nullopt};
    };

    try {
        co_await loadStored();
    } catch (const Failure& failure) {
        // A stored result that cannot be read is replaced whole.
        qCWarning(lcScan).noquote() << "could not read the stored scan:" << failure.detail();
    }
    // A folder whose row was made from what the scan finds there now keeps its row. Other books found
    // before keep what the tags gave them until their tags are read again, so a rescan does not show
    // the folder names for a moment. A new row holds its book alone: its chapters are those its
    // source gives until the tags are read, so a scan writes no chapter.
    QHash<QString, qsizetype> storedRows;
    std::optional<QHash<QString, AudiobookPtr>> before;
    if (m_stored) {
        storedRows.reserve(m_stored->size());
        for (qsizetype i = 0; i < m_stored->size(); ++i) {
            if (const std::optional<QString>& folder = m_stored->at(i).folder;
                folder && m_stored->at(i).source)
                storedRows.insert(*folder, i);
        }
    }
    QList<ResultBook> result;
    QList<ScannedFolder> scanned;
    result.reserve(merged.size());
    scanned.reserve(merged.size());
    for (auto& [folder, files] : merged) {
        auto [title, author] = nameOf(folder);
        FolderListing listing{folder, std::move(files), std::move(author), std::move(title)};
        const qsizetype row = storedRows.value(folder, -1);
        if (row >= 0 && listing.hasSource(*m_stored->at(row).source)) {
            const StoredScannedBook& stored = m_stored->at(row);
            result.append({stored.book, folder, *stored.source, row, std::nullopt});
            scanned.append({std::move(listing), stored.tagged ? stored.book : nullptr});
            continue;
        }
        Audiobook made =
            deviceRecord(folderBookId(folder), listing.title, listing.files.size(), listing.author);
        if (!before) {
            before.emplace();
            for (const StoredScannedBook& stored : m_stored ? *m_stored : QList<StoredScannedBook>())
                before->insert(stored.book->id, stored.book);
        }
        if (const AudiobookPtr previous = before->value(made.id)) {
            made.title = previous->title;
            made.author = previous->author;
            made.coverUrl = previous->coverUrl;
        }
        result.append({makeAudiobook(std::move(made)), folder, listing.source(), std::nullopt, std::nullopt});
        scanned.append({std::move(listing), nullptr});
    }

    const quint64 generation = ++m_savedScans;
    QList<AudiobookPtr> books = co_await storeResult(std::move(result));
    readTagsLater(std::move(scanned), generation);
    co_return books;
}

QString LocalLibraryService::FolderListing::source() const
{
    QString text = author ? QLatin1Char('+') + *author : QStringLiteral("-");
    for (const QString& file : files)
        text += QStringView(file).mid(file.lastIndexOf(QLatin1Char('/')));
    return text;
}

bool LocalLibraryService::FolderListing::hasSource(QStringView source) const
{
    const auto take = [&source](QStringView part) {
        if (!source.startsWith(part))
            return false;
        source = source.mid(part.size());
        return true;
    };
    if (!(author ? take(u"+") && take(*author) : take(u"-")))
        return false;
    for (const QString& file : files) {
        if (!take(QStringView(file).mid(file.lastIndexOf(QLatin1Char('/')))))
            return false;
    }
    return source.isEmpty();
}

LocalLibraryService::DeviceBook LocalLibraryService::FolderListing::untagged() const
{
    return deviceBook(folderBookId(folder), title.isEmpty() ? titleFromFolder(folder) : title, files, author);
}

LocalLibraryService::FolderListing LocalLibraryService::FolderListing::fromSource(const QString& folder,
                                                                                  const QString& source)
{
    const qsizetype names = source.indexOf(QLatin1Char('/'));
    FolderListing listing{folder, {}, std::nullopt, {}};
    if (source.startsWith(QLatin1Char('+')))
        listing.author = source.mid(1, names - 1);
    if (names < 0)
        return listing;
    const QString prefix = folder + QLatin1Char('/');
    for (const QStringView name : QStringView(source).mid(names + 1).split(QLatin1Char('/')))
        listing.files.append(prefix + name.toString());
    return listing;
}

LocalLibraryService::DeviceBook LocalLibraryService::deviceBook(const QString& id, const QString& title,
                                                                const QStringList& files,
                                                                std::optional<QString> author)
{
    Audiobook book = deviceRecord(id, title, files.size(), std::move(author));
    ChapterList chapters;
    chapters.reserve(files.size());
    FileUrls urls;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = lastComponent(files[i]);
        Chapter chapter;
        chapter.id = book.id + QLatin1Char('-') + QString::number(i);
        chapter.title = spaced(name.left(extensionStart(name)), {QLatin1Char('_')});
        chapter.audioUrl = urls.of(files[i]);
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

    // A cover image is looked for beside the files of the one folder given, or else of the first file.
    const QString folder = folders.size() == 1 && givenFiles.isEmpty()
                               ? folders.first()
                               : QFileInfo(files.first()).absolutePath();
    // Named before it is awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<DeviceBook()> reading = [made = deviceBook(id, title, files), folder,
                                           coversDir = m_coversDir, stop = m_stopReading] {
        return device_tags::tagBook(made, folder, coversDir, *stop);
    };
    DeviceBook tagged = co_await unlessDestroyed(m_lifetime, inBackground<DeviceBook>(std::move(reading)));
    co_return OpenedBook{std::move(tagged), rejected};
}

QCoro::Task<> LocalLibraryService::loadStored()
{
    co_await untilResultsWritten();
    if (m_stored)
        co_return;
    QList<StoredScannedBook> stored = co_await unlessDestroyed(m_lifetime, m_records.scannedBookRows());
    // A scan that ended meanwhile holds the newer result.
    if (!m_stored)
        m_stored = std::move(stored);
}

QCoro::Task<QList<AudiobookPtr>> LocalLibraryService::storeResult(QList<ResultBook> result)
{
    // Books in natural order of their titles; folders of the same title by their paths. A result made
    // of the stored rows alone is in their order already.
    const bool allStored = m_stored && result.size() == m_stored->size() &&
                           std::all_of(result.cbegin(), result.cend(),
                                       [](const ResultBook& book) { return book.storedAt.has_value(); });
    if (allStored) {
        std::sort(result.begin(), result.end(),
                  [](const ResultBook& a, const ResultBook& b) { return *a.storedAt < *b.storedAt; });
    } else {
        const QCollator collator = naturalOrder();
        struct Keyed {
            QCollatorSortKey key;
            ResultBook* book;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(size_t(result.size()));
        for (ResultBook& book : result)
            keyed.push_back({collator.sortKey(book.book->title), &book});
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            const int order = a.key.compare(b.key);
            return order != 0 ? order < 0 : a.book->folder < b.book->folder;
        });
        QList<ResultBook> sorted;
        sorted.reserve(result.size());
        for (const Keyed& entry : keyed)
            sorted.append(std::move(*entry.book));
        result = std::move(sorted);
    }

    // Rows kept where they are are not touched; kept rows whose place changed move; the others are
    // written. Without a stored result that could be read, every row is written over it.
    ScanChanges changes;
    changes.before = m_stored ? m_stored->size() : 0;
    QList<bool> kept(changes.before, false);
    QList<AudiobookPtr> books;
    QList<StoredScannedBook> next;
    books.reserve(result.size());
    next.reserve(result.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        ResultBook& book = result[i];
        books.append(book.book);
        if (book.storedAt) {
            next.append(m_stored->at(*book.storedAt));
            kept[*book.storedAt] = true;
            if (*book.storedAt != i)
                changes.moved.append({*book.storedAt, i});
        } else {
            next.append({book.book, book.folder, book.source, book.chapters.has_value()});
            changes.written.append({i, {book.book, std::move(book.chapters), book.folder, book.source}});
        }
    }
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (!kept[i])
            changes.removed.append(i);
    }
    if (m_stored && changes.isEmpty())
        co_return books;

    // The result counts as stored once its change is queued: the database runs its jobs in order, so
    // a change worked out after this one applies to this one's result. The books are given without
    // waiting for the write; a write that fails is announced.
    const bool rowwise = m_stored.has_value();
    m_stored = std::move(next);
    if (rowwise) {
        followStore(m_records.updateScan(std::move(changes)));
    } else {
        QList<ScannedBookRow> rows;
        rows.reserve(changes.written.size());
        for (const auto& [position, book] : changes.written)
            rows.append(book.row());
        followStore(m_records.replaceScan(std::move(rows)));
    }
    emit scannedBooksChanged(books);
    co_return books;
}

QCoro::Task<> LocalLibraryService::followStore(QCoro::Task<> write)
{
    ++m_writesPending;
    const std::weak_ptr<const bool> alive = m_lifetime;
    std::optional<Failure> failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = Failure::from(std::current_exception());
    }
    if (alive.expired())
        co_return;
    if (failure) {
        // What the database holds is read again when next needed, so the next scan writes it whole.
        m_stored.reset();
        qCWarning(lcScan).noquote() << "could not store the scan result:" << failure->detail();
        emit storeFailed(Failure(Failure::Kind::Database,
                                 QStringLiteral("No se pudo guardar la lista de libros del dispositivo."),
                                 failure->detail()));
    }
    if (--m_writesPending == 0)
        emit resultsWritten();
}

QCoro::Task<> LocalLibraryService::untilResultsWritten()
{
    while (m_writesPending > 0)
        co_await qCoro(this, &LocalLibraryService::resultsWritten);
}

void LocalLibraryService::readTagsLater(QList<ScannedFolder> found, quint64 generation)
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

QCoro::Task<> LocalLibraryService::readTags(QList<ScannedFolder> found, quint64 generation)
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
    // The files' rows hold for any scan; the books only while no later scan has been stored, and
    // while the scan's own result could be.
    co_await untilResultsWritten();
    if (generation == m_savedScans && m_stored) {
        QHash<QString, DeviceBook> retagged;
        for (FolderBook& book : tagged.books)
            retagged.insert(book.folder, std::move(book.made));
        QList<ResultBook> result;
        result.reserve(m_stored->size());
        for (qsizetype i = 0; i < m_stored->size(); ++i) {
            const StoredScannedBook& stored = m_stored->at(i);
            const QString folder = stored.folder.value_or(QString());
            const auto found = retagged.find(folder);
            if (found == retagged.end())
                result.append({stored.book, folder, stored.source.value_or(QString()), i, std::nullopt});
            else
                result.append({found->book, folder, stored.source.value_or(QString()), std::nullopt,
                               std::move(found->chapters)});
        }
        co_await storeResult(std::move(result));
    }
    if (generation == m_savedScans)
        emit tagsRead();
}

ChapterList LocalLibraryService::scannedChaptersFromText(const QString& text)
{
    return chaptersFromJsonText(text);
}

QCoro::Task<QList<AudiobookPtr>> LocalLibraryService::getScannedBooks()
{
    co_await loadStored();
    QList<AudiobookPtr> books;
    books.reserve(m_stored->size());
    for (const StoredScannedBook& stored : std::as_const(*m_stored))
        books.append(stored.book);
    co_return books;
}

QCoro::Task<QSet<QString>> LocalLibraryService::coversInUse()
{
    const QHash<QString, StoredDeviceFile> files =
        co_await unlessDestroyed(m_lifetime, m_records.deviceFiles());
    QSet<QString> names;
    for (const StoredDeviceFile& file : files) {
        if (file.cover)
            names.insert(*file.cover);
    }
    // A book keeps the cover it had until its tags are read again, whatever its files now hold.
    const QList<AudiobookPtr> books = co_await unlessDestroyed(m_lifetime, getScannedBooks());
    const QString covers = QDir(m_coversDir).absolutePath();
    for (const AudiobookPtr& book : books) {
        const QUrl url(book->coverUrl.value_or(QString()));
        const QFileInfo picture(url.toLocalFile());
        if (url.isLocalFile() && picture.absolutePath() == covers)
            names.insert(picture.fileName());
    }
    co_return names;
}

QCoro::Task<ChapterList> LocalLibraryService::getChaptersForBook(QString bookId)
{
    const std::optional<ScannedBookRow> row = co_await m_records.scannedChapters(bookId);
    if (!row)
        co_return ChapterList();
    if (!row->chapters.isEmpty())
        co_return scannedChaptersFromText(row->chapters);
    if (!row->folder || !row->source)
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("a scanned book without its chapters"));
    co_return FolderListing::fromSource(*row->folder, *row->source).untagged().chapters;
}
