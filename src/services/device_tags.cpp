// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/device_tags.h"

#include "records/failure.h"
#include "services/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace {

// TagLib's own complaints about damaged files go to the scan's log, never to the console.
class ScanLogListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String& message) override
    {
        qCDebug(lcScan).noquote() << "TagLib:" << QString::fromUtf8(message.toCString(true)).trimmed();
    }
};

} // namespace

void device_tags::routeTagLibMessages()
{
    static ScanLogListener listener;
    static const bool installed = [] {
        TagLib::setDebugListener(&listener);
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {

QString text(const TagLib::String& value)
{
    return QString::fromUtf8(value.toCString(true));
}

// The first non-blank value of a tag property.
std::optional<QString> property(const TagLib::PropertyMap& properties, const char* key)
{
    const auto found = properties.find(key);
    if (found == properties.end())
        return std::nullopt;
    for (const TagLib::String& value : found->second) {
        const QString trimmed = text(value).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

QByteArray bytes(const TagLib::ByteVector& data)
{
    return QByteArray(data.data(), qsizetype(data.size()));
}

std::optional<QByteArray> id3Picture(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return std::nullopt;
    std::optional<QByteArray> first;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        const auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture || picture->picture().isEmpty())
            continue;
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return bytes(picture->picture());
        if (!first)
            first = bytes(picture->picture());
    }
    return first;
}

std::optional<QByteArray> flacPicture(const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    std::optional<QByteArray> first;
    for (const TagLib::FLAC::Picture* picture : pictures) {
        if (picture->data().isEmpty())
            continue;
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            return bytes(picture->data());
        if (!first)
            first = bytes(picture->data());
    }
    return first;
}

// The picture a file carries: an ID3v2 APIC frame (MP3, WAV), an MP4 "covr" item (M4A, M4B), a FLAC
// picture block or an Ogg comment's picture.
std::optional<QByteArray> embeddedPicture(TagLib::File* file)
{
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file))
        return id3Picture(mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr);
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return id3Picture(wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr);
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        const TagLib::MP4::Tag* tag = mp4->tag();
        if (!tag || !tag->contains("covr"))
            return std::nullopt;
        for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList()) {
            if (!cover.data().isEmpty())
                return bytes(cover.data());
        }
        return std::nullopt;
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        return flacPicture(flac->pictureList());
    if (auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag()))
        return flacPicture(comment->pictureList());
    return std::nullopt;
}

// Keeps a picture in the covers folder under the hash of its bytes; gives the file's name, or none
// when it cannot be written. Images are read by their contents, so the extension only tells a
// file manager what the file is. A picture kept before is marked as new, so that the covers folder's
// limit, which removes the oldest first, sees it used.
std::optional<QString> keepCover(const QByteArray& picture, const QString& coversDir)
{
    const QString extension = picture.startsWith("\x89PNG") ? QStringLiteral(".png") : QStringLiteral(".jpg");
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex()) + extension;
    const QString path = QDir(coversDir).filePath(name);
    if (QFile kept(path); kept.exists()) {
        if (kept.open(QIODevice::ReadWrite))
            kept.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        return name;
    }
    QSaveFile file(path);
    if (!QDir().mkpath(coversDir) || !file.open(QIODevice::WriteOnly) ||
        file.write(picture) != picture.size() || !file.commit()) {
        qCWarning(lcScan).noquote() << "could not keep a cover in" << path << ":" << file.errorString();
        return std::nullopt;
    }
    return name;
}

// The value most of `values` hold; the first met among equals.
std::optional<QString> mostCommon(const QStringList& values)
{
    QHash<QString, int> counts;
    std::optional<QString> best;
    int bestCount = 0;
    for (const QString& value : values) {
        const int count = ++counts[value];
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
    }
    return best;
}

// A book's cover URL for the image file at `path`.
QString coverUrlOf(const QString& path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

} // namespace

namespace device_tags {

StoredDeviceFile readFile(const QString& path, qint64 size, qint64 modified, const QString& coversDir)
{
    routeTagLibMessages();
    StoredDeviceFile file{path, size, modified, {}, {}, {}, {}, {}};
    const QByteArray name = QFile::encodeName(path);
    const TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull()) {
        qCDebug(lcScan).noquote() << "no tags read from" << path;
        return file;
    }
    const TagLib::PropertyMap properties = ref.file()->properties();
    file.album = property(properties, "ALBUM");
    file.albumArtist = property(properties, "ALBUMARTIST");
    file.artist = property(properties, "ARTIST");
    file.title = property(properties, "TITLE");
    if (const std::optional<QByteArray> picture = embeddedPicture(ref.file()))
        file.cover = keepCover(*picture, coversDir);
    return file;
}

std::optional<QString> folderImage(const QString& folder)
{
    // Names compared by hand rather than through name filters, which match every name with regular
    // expressions: the tags of a scan look into every book's folder. Ranked in the order a listing by
    // name, ignoring case, gives them; of names that differ only in case, the first by code.
    static const QStringList images{QStringLiteral("cover.jpeg"), QStringLiteral("cover.jpg"),
                                    QStringLiteral("cover.png"),  QStringLiteral("folder.jpeg"),
                                    QStringLiteral("folder.jpg"), QStringLiteral("folder.png")};
    std::optional<QString> best;
    qsizetype bestRank = images.size();
    QDirIterator entries(folder, QDir::Files | QDir::Readable);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.size() < 9 || name.size() > 11)
            continue;
        const qsizetype rank = images.indexOf(name.toLower());
        if (rank >= 0 && (rank < bestRank || (rank == bestRank && name < *best))) {
            best = name;
            bestRank = rank;
        }
    }
    if (!best)
        return std::nullopt;
    return QDir(folder).filePath(*best);
}

LocalLibraryService::DeviceBook applyTags(const LocalLibraryService::DeviceBook& book,
                                          const QHash<QString, StoredDeviceFile>& files,
                                          const QString& folder, const QString& coversDir)
{
    QStringList albums;
    QStringList albumArtists;
    QStringList artists;
    std::optional<QString> cover;
    ChapterList chapters = book.chapters;
    for (Chapter& chapter : chapters) {
        const auto found = files.constFind(chapter.localPath.value_or(QString()));
        if (found == files.constEnd())
            continue;
        if (found->title)
            chapter.title = *found->title;
        if (found->album)
            albums.append(*found->album);
        if (found->albumArtist)
            albumArtists.append(*found->albumArtist);
        if (found->artist)
            artists.append(*found->artist);
        if (!cover && found->cover)
            cover = QDir(coversDir).filePath(*found->cover);
    }
    if (!cover)
        cover = folderImage(folder);

    Audiobook tagged = *book.book;
    if (const std::optional<QString> album = mostCommon(albums))
        tagged.title = *album;
    std::optional<QString> author = mostCommon(albumArtists);
    if (!author)
        author = mostCommon(artists);
    if (author)
        tagged.author = author;
    if (cover)
        tagged.coverUrl = coverUrlOf(*cover);
    return {makeAudiobook(std::move(tagged)), std::move(chapters)};
}

namespace {

Failure stopped()
{
    return Failure::of(Failure::Kind::Cancelled, QStringLiteral("la lectura de etiquetas se detuvo"));
}

qint64 modifiedTime(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

} // namespace

TaggedScan tagBooks(const QList<LocalLibraryService::ScannedFolder>& folders,
                    QHash<QString, StoredDeviceFile> known, const QString& coversDir,
                    const std::atomic<bool>& stop)
{
    TaggedScan result;
    QHash<QString, bool> coverKept; // by cover file name
    const auto kept = [&](const std::optional<QString>& cover) {
        if (!cover)
            return true;
        auto found = coverKept.find(*cover);
        if (found == coverKept.end())
            found = coverKept.insert(*cover, QFileInfo::exists(QDir(coversDir).filePath(*cover)));
        return *found;
    };
    QHash<QString, StoredDeviceFile> current;
    for (const LocalLibraryService::ScannedFolder& scanned : folders) {
        if (stop)
            throw stopped();
        const LocalLibraryService::FolderListing& listing = scanned.listing;
        bool changed = !scanned.stored;
        bool embedded = false;
        current.clear();
        for (const QString& path : listing.files) {
            const QFileInfo info(path);
            // A file removed since the scan has nothing to say; its row goes with the gone ones.
            if (!info.isFile()) {
                changed = true;
                continue;
            }
            const qint64 size = info.size();
            const qint64 modified = modifiedTime(info);
            const auto found = known.constFind(path);
            if (found != known.constEnd() && found->size == size && found->modified == modified &&
                kept(found->cover)) {
                current.insert(path, *found);
            } else {
                StoredDeviceFile read = readFile(path, size, modified, coversDir);
                result.read.append(read);
                current.insert(path, std::move(read));
                changed = true;
            }
            embedded = embedded || current.value(path).cover;
            known.remove(path);
        }
        // An image beside the files can come or go while every audio file stays as it was.
        if (!changed && !embedded) {
            const std::optional<QString> image = folderImage(listing.folder);
            changed = (image ? std::optional<QString>(coverUrlOf(*image)) : std::nullopt) !=
                      scanned.stored->coverUrl;
        }
        if (changed)
            result.books.append(
                {listing.folder, applyTags(listing.untagged(), current, listing.folder, coversDir)});
    }
    result.gone = known.keys();
    return result;
}

LocalLibraryService::DeviceBook tagBook(const LocalLibraryService::DeviceBook& book, const QString& folder,
                                        const QString& coversDir, const std::atomic<bool>& stop)
{
    QHash<QString, StoredDeviceFile> files;
    for (const Chapter& chapter : book.chapters) {
        if (stop)
            throw stopped();
        const QString path = chapter.localPath.value_or(QString());
        const QFileInfo info(path);
        if (info.isFile())
            files.insert(path, readFile(path, info.size(), modifiedTime(info), coversDir));
    }
    return applyTags(book, files, folder, coversDir);
}

} // namespace device_tags
