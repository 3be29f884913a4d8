// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/archive_api.h"

#include "records/failure.h"
#include "records/json_fields.h"
#include "services/catalog_answer.h"
#include "services/http_client.h"
#include "services/web_address.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>

using namespace json_fields;
using catalog_answer::optionalArray;
using catalog_answer::requireObject;

namespace {

const QString archive = QStringLiteral("Internet Archive");

// A search field that is a text, null, missing, or (for items with several values) a list of texts.
std::optional<QStringList> textOrTexts(const Json& document, const char* key)
{
    const Json* value = member(document, key);
    if (!value || !value->is_array()) {
        const std::optional<QString> text = optionalString(document, key);
        return text ? std::optional<QStringList>(QStringList{*text}) : std::nullopt;
    }
    QStringList texts;
    for (const Json& element : *value) {
        if (!element.is_string())
            throw Failure::of(Failure::Kind::MalformedAnswer,
                              QStringLiteral("\"%1\" debe ser un texto, una lista de textos o null")
                                  .arg(QString::fromUtf8(key)));
        texts.append(toQString(element.get_ref<const std::string&>()));
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts;
}

std::optional<QString> joined(const Json& document, const char* key)
{
    const std::optional<QStringList> texts = textOrTexts(document, key);
    return texts ? std::optional<QString>(texts->join(QStringLiteral(", "))) : std::nullopt;
}

// An address under the item's own "/download/<identifier>/" folder. Only names that
// isUsableFileName() accepts reach here.
QString fileUrl(const QUrl& baseUrl, const QString& identifier, const QString& name)
{
    const QByteArray text = catalog_answer::baseText(baseUrl) + "/download/" +
                            web_address::pathSegment(identifier).value_or(QByteArray()) + '/' +
                            web_address::relativePath(name).value_or(QByteArray());
    return QString::fromLatin1(text);
}

// Whether a file of the item can be asked for: a name that climbs out of the item's folder ("../x"),
// starts at the root or holds control characters is not one of its files.
bool isUsableFileName(const std::optional<QString>& name)
{
    return !name || name->isEmpty() || web_address::relativePath(*name).has_value();
}

// One entry of an item's "files", with the members the chapter and cover choices read.
struct FileEntry {
    const Json* object;
    QString name; // null counts as empty
    QString format;
    bool named; // "name" is a string
};

QList<FileEntry> fileEntries(const Json& files)
{
    if (!files.is_array())
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("\"files\" debe ser una lista o null"));
    QList<FileEntry> entries;
    for (const Json& element : files) {
        const Json& object = requireObject(element, "files");
        const std::optional<QString> name = optionalString(object, "name");
        if (!isUsableFileName(name))
            continue;
        entries.append({&object, name.value_or(QString()),
                        optionalString(object, "format").value_or(QString()), name.has_value()});
    }
    return entries;
}

bool endsWithAnyCase(const QString& text, const char* suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Archives and playlists of the whole item list the tracks, they are not tracks themselves.
bool isBundle(const FileEntry& entry)
{
    return entry.format.contains(QLatin1String("ZIP"), Qt::CaseInsensitive) ||
           entry.format.contains(QLatin1String("M3U"), Qt::CaseInsensitive) ||
           endsWithAnyCase(entry.name, ".zip") || endsWithAnyCase(entry.name, ".m3u");
}

bool isMp3(const FileEntry& entry)
{
    return entry.format.contains(QLatin1String("mp3"), Qt::CaseInsensitive) || entry.name.endsWith(".mp3");
}

bool isWholeBook(const FileEntry& entry)
{
    return endsWithAnyCase(entry.name, ".m4b") ||
           entry.format.contains(QLatin1String("m4b"), Qt::CaseInsensitive);
}

std::optional<qint64> digits(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString stem(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool isAudio(const FileEntry& entry)
{
    static const QStringList audioFormats{"mp3", "ogg", "flac", "wav", "m4b", "aiff", "opus", "aac", "m4a"};
    const QString format = entry.format.toLower();
    const QString extension = entry.name.mid(entry.name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    return std::any_of(audioFormats.begin(), audioFormats.end(),
                       [&](const QString& audio) { return format.contains(audio) || extension == audio; });
}

// A track's own "title" ("01 - Estrofas 1-13"), when it has a non-blank one.
std::optional<QString> ownTitle(const Json& file)
{
    const Json* title = member(file, "title");
    if (!title || !title->is_string())
        return std::nullopt;
    const QString trimmed = toQString(title->get_ref<const std::string&>()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// A file's size in bytes, which the Archive writes as decimal text; anything else tells nothing.
std::optional<qint64> fileSize(const Json& file)
{
    const Json* size = member(file, "size");
    if (!size || !(size->is_string() || size->is_number_integer()))
        return std::nullopt;
    const std::optional<qint64> bytes = parseDecimalInteger(textForm(*size));
    return bytes && *bytes > 0 ? bytes : std::nullopt;
}

// The file `entry` was made from, through derivatives of derivatives; the entry itself when it is an
// original, or when the answer's originals go round in a loop. An "original" naming a file the item
// does not list still names that file. A copy that names no original but is named as a rendition of
// a listed track ("a_64kb.mp3" beside "a.mp3") counts as made from it.
QString originalName(const FileEntry& entry, const QHash<QString, const FileEntry*>& byName)
{
    static const QRegularExpression rendition(QStringLiteral("^(.+)_(?:64|128)kb\\.mp3\\z"));
    QString name = entry.name;
    QSet<QString> seen{name};
    for (const FileEntry* at = &entry; at; at = byName.value(name)) {
        std::optional<QString> from = optionalString(*at->object, "original");
        if (!from) {
            const QRegularExpressionMatch match = rendition.match(name);
            if (match.hasMatch() && byName.contains(match.captured(1) + QStringLiteral(".mp3")))
                from = match.captured(1) + QStringLiteral(".mp3");
        }
        if (!from || from->isEmpty() || *from == name)
            break;
        if (seen.contains(*from))
            return entry.name;
        seen.insert(*from);
        name = *from;
    }
    return name;
}

// How well a file plays its original (lower is better): a track by its 64 kb MP3, else by another
// MP3 made from it, else by itself; a whole-book .m4b by itself, which keeps its chapter marks.
int playRank(const FileEntry& file, const QString& original, bool wholeBook)
{
    if (file.name == original)
        return wholeBook ? 0 : 3;
    if (file.format.trimmed().compare(QLatin1String("64Kbps MP3"), Qt::CaseInsensitive) == 0)
        return 1;
    return isMp3(file) ? 2 : 4;
}

// Between two copies of one kind, the one named closest to its original: the shorter name, then
// plain code-point order.
bool namedBefore(const FileEntry& a, const FileEntry& b)
{
    const std::string& left = a.object->at("name").get_ref<const std::string&>();
    const std::string& right = b.object->at("name").get_ref<const std::string&>();
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

QList<AudiobookPtr> docsOf(const HttpResponse& response)
{
    const Json answer = http::parseJsonObject(response);
    QList<AudiobookPtr> books;
    const Json* inner = member(answer, "response");
    if (!inner || inner->is_null())
        return books;
    if (!inner->is_object())
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("\"response\" debe ser un objeto o null"));
    if (const Json* docs = optionalArray(*inner, "docs"))
        for (const Json& element : *docs)
            books.append(audiobookFromArchiveJson(requireObject(element, "docs")));
    return books;
}

} // namespace

AudiobookPtr audiobookFromArchiveJson(const nlohmann::json& document)
{
    Audiobook book;
    const std::optional<QString> identifier = optionalString(document, "identifier");
    book.id = identifier.value_or(QString());
    const std::optional<QStringList> titles = textOrTexts(document, "title");
    book.title = titles ? titles->first() : QStringLiteral("Sin título");
    book.author = joined(document, "creator");
    book.language = joined(document, "language");
    book.source = AudiobookSource::librivox;
    // The identifier names the item's folders in every address built on it.
    if (identifier && web_address::pathSegment(*identifier))
        book.archiveIdentifier = identifier;
    return makeAudiobook(std::move(book));
}

QString ArchiveApi::cleanFileName(const QString& name)
{
    static const QRegularExpression extension(QStringLiteral("\\.(mp3|m4b)\\z"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rendition(QStringLiteral("_(64|128)kb\\z"));
    QString title = name;
    title.remove(extension);
    title.remove(rendition);
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    title.replace(QLatin1Char('-'), QLatin1Char(' '));
    return title;
}

std::optional<qint64> ArchiveApi::lengthSeconds(const QString& length)
{
    static const QRegularExpression seconds(QStringLiteral("^([0-9]+)(?:\\.[0-9]+)?\\z"));
    static const QRegularExpression clock(QStringLiteral("^(?:([0-9]+):)?([0-9]+):([0-5][0-9])\\z"));
    if (const auto match = seconds.match(length); match.hasMatch())
        return digits(match.captured(1));
    const auto match = clock.match(length);
    if (!match.hasMatch())
        return std::nullopt;
    const bool withHours = match.hasCaptured(1);
    const auto hours = withHours ? digits(match.captured(1)) : std::optional<qint64>(0);
    const auto minutes = digits(match.captured(2));
    // "h:mm:ss" keeps its minutes under an hour; "mm:ss" may count past 59 minutes.
    if (!hours || !minutes || (withHours && *minutes > 59) || *hours > 1000000 || *minutes > 60000000)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60 + match.captured(3).toLongLong();
}

ChapterList chaptersFromArchiveFiles(const nlohmann::json& files, const QString& identifier,
                                     const QUrl& baseUrl)
{
    const QList<FileEntry> entries = fileEntries(files);
    QHash<QString, const FileEntry*> byName;
    for (const FileEntry& entry : entries)
        if (entry.named)
            byName.insert(entry.name, &entry);

    // One chapter per uploaded original, whichever of its renditions plays it. Keys are UTF-8, so
    // the map walks the originals in plain code-point order of their names.
    struct Track {
        const FileEntry* file;
        const FileEntry* original; // null when the item does not list it
        int rank;
        bool isTrack;
    };
    std::map<std::string, Track> tracks;
    for (const FileEntry& entry : entries) {
        const QString format = entry.format.toLower();
        const bool passes = entry.name.endsWith(QLatin1String(".mp3")) ||
                            entry.name.endsWith(QLatin1String(".m4b")) ||
                            format.contains(QLatin1String("mp3")) || format.contains(QLatin1String("m4b"));
        if (!passes || isBundle(entry))
            continue;
        if (!entry.named)
            throw Failure::of(Failure::Kind::MalformedAnswer,
                              QStringLiteral("un archivo de audio no tiene \"name\""));
        const QString original = originalName(entry, byName);
        const FileEntry* listed = byName.value(original);
        const FileEntry source = listed ? *listed : FileEntry{nullptr, original, QString(), true};
        const bool wholeBook = isWholeBook(source);
        const int rank = playRank(entry, original, wholeBook);
        const auto [at, added] = tracks.try_emplace(
            toStd(original), Track{&entry, listed, rank, !wholeBook && !isBundle(source) && isAudio(source)});
        Track& track = at->second;
        if (!added && (rank < track.rank || (rank == track.rank && namedBefore(entry, *track.file)))) {
            track.file = &entry;
            track.rank = rank;
        }
    }

    // What is made from a whole-book file or from anything else that is no track repeats the
    // tracks; it plays only when the item has no tracks.
    const bool hasTracks =
        std::any_of(tracks.begin(), tracks.end(), [](const auto& track) { return track.second.isTrack; });
    ChapterList chapters;
    for (const auto& [key, track] : tracks) {
        if (hasTracks && !track.isTrack)
            continue;
        const FileEntry& file = *track.file;
        const qsizetype i = chapters.size();
        Chapter chapter;
        chapter.id = identifier + QLatin1Char('-') + QString::number(i);
        std::optional<QString> title = ownTitle(*file.object);
        if (!title && track.original)
            title = ownTitle(*track.original->object);
        chapter.title = title.value_or(ArchiveApi::cleanFileName(file.name));
        chapter.audioUrl = fileUrl(baseUrl, identifier, file.name);
        std::optional<QString> length = optionalString(*file.object, "length");
        if (!length && track.original)
            length = optionalString(*track.original->object, "length");
        if (length)
            chapter.durationSecs = ArchiveApi::lengthSeconds(*length);
        chapter.sectionNumber = i + 1;
        chapter.sizeBytes = fileSize(*file.object);
        chapters.append(std::move(chapter));
    }
    return chapters;
}

QStringList readersFromArchiveMetadata(const nlohmann::json& metadata)
{
    if (!metadata.is_object())
        return {};
    // The name runs to the end of its line or to the next tag; initials ("C. S. de Tejada") keep
    // their points, the sentence's own is dropped. Anything longer than a name is not one.
    static const QRegularExpression readBy(QStringLiteral("\\bRead by ([^\\n<]+)"));
    constexpr qsizetype longestName = 200;
    // Only a note on the item: a description of another kind tells nothing, and fails nothing.
    const Json* description = member(metadata, "description");
    if (!description)
        return {};
    const auto readerIn = [&](const Json& text) -> std::optional<QString> {
        if (!text.is_string())
            return std::nullopt;
        const QRegularExpressionMatch match = readBy.match(toQString(text.get_ref<const std::string&>()));
        if (!match.hasMatch())
            return std::nullopt;
        QString name = match.captured(1).trimmed();
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        return name.trimmed();
    };
    std::optional<QString> name;
    if (description->is_array()) {
        for (auto text = description->begin(); !name && text != description->end(); ++text)
            name = readerIn(*text);
    } else {
        name = readerIn(*description);
    }
    if (!name || name->isEmpty() || name->size() > longestName)
        return {};
    return {*name};
}

std::optional<QString> coverFromArchiveFiles(const nlohmann::json& files, const QString& identifier,
                                             const QUrl& baseUrl)
{
    const QList<FileEntry> entries = fileEntries(files);
    for (const char* format : {"JPEG", "Book Cover", "Item Tile"})
        for (const FileEntry& entry : entries)
            if (!entry.name.isEmpty() && entry.format == QLatin1String(format))
                return fileUrl(baseUrl, identifier, entry.name);

    // Waveforms ("PNG" named after a track) and spectrograms picture the audio, not the book.
    QSet<QString> audioStems;
    for (const FileEntry& entry : entries)
        if (isAudio(entry))
            audioStems.insert(stem(entry.name));
    for (const FileEntry& entry : entries) {
        if (!entry.name.endsWith(QLatin1String(".jpg")) && !entry.name.endsWith(QLatin1String(".png")))
            continue;
        const bool waveform = entry.format == QLatin1String("PNG") && audioStems.contains(stem(entry.name));
        const bool spectrogram = entry.format == QLatin1String("Spectrogram") ||
                                 entry.name.endsWith(QLatin1String("_spectrogram.png"));
        if (!waveform && !spectrogram)
            return fileUrl(baseUrl, identifier, entry.name);
    }
    return std::nullopt;
}

ArchiveApi::ArchiveApi(HttpClient& http, QUrl baseUrl)
    : m_http(http)
    , m_baseUrl(std::move(baseUrl))
{}

QCoro::Task<QList<AudiobookPtr>> ArchiveApi::searchSpanish(int page, std::optional<QString> searchText,
                                                           std::optional<QString> subject)
{
    QString expression = QStringLiteral("collection:librivoxaudio AND language:spa");
    if (subject && !subject->isEmpty())
        expression += QStringLiteral(" AND subject:\"%1\"").arg(*subject);
    // The text is search syntax: its quotes, operators and parentheses work as typed.
    if (searchText && !searchText->isEmpty())
        expression += QStringLiteral(" AND (") + *searchText + QLatin1Char(')');

    QueryItems query{{QStringLiteral("q"), expression}};
    for (const char* field : {"identifier", "title", "creator", "language"})
        query.append({QStringLiteral("fl[]"), QString::fromLatin1(field)});
    query.append({{QStringLiteral("rows"), QStringLiteral("50")},
                  {QStringLiteral("page"), QString::number(page)},
                  {QStringLiteral("output"), QStringLiteral("json")},
                  {QStringLiteral("sort[]"), QStringLiteral("downloads desc")}});

    const QUrl url =
        http::encodedUrl(catalog_answer::baseText(m_baseUrl) + "/advancedsearch.php?" + http::query(query));
    const HttpResponse response = co_await catalog_answer::get(m_http, url, archive);
    if (response.status != 200)
        throw catalog_answer::statusFailure(
            QStringLiteral("Error en Internet Archive: %1").arg(response.status), url);
    co_return docsOf(response);
}

QCoro::Task<std::optional<ArchiveItem>> ArchiveApi::getItem(QString identifier)
{
    const std::optional<QByteArray> segment = web_address::pathSegment(identifier);
    if (!segment)
        co_return std::nullopt;
    const QUrl url = http::encodedUrl(catalog_answer::baseText(m_baseUrl) + "/metadata/" + *segment);
    const HttpResponse response = co_await catalog_answer::get(m_http, url, archive);
    if (response.status != 200)
        co_return std::nullopt;
    const Json answer = http::parseJsonObject(response);
    static const Json none = Json::array();
    const Json* listed = member(answer, "files");
    const Json& files = listed && !listed->is_null() ? *listed : none;
    ArchiveItem item;
    item.chapters = chaptersFromArchiveFiles(files, identifier, m_baseUrl);
    if (const Json* metadata = member(answer, "metadata")) {
        const QStringList readers = readersFromArchiveMetadata(*metadata);
        for (Chapter& chapter : item.chapters)
            chapter.readers = readers;
    }
    item.coverUrl = coverFromArchiveFiles(files, identifier, m_baseUrl).value_or(itemImageUrl(identifier));
    co_return item;
}

QCoro::Task<ChapterList> ArchiveApi::getAudioFiles(QString identifier)
{
    const std::optional<ArchiveItem> item = co_await getItem(identifier);
    co_return item ? item->chapters : ChapterList();
}

QCoro::Task<std::optional<QString>> ArchiveApi::getCoverUrl(QString identifier)
{
    const std::optional<ArchiveItem> item = co_await getItem(identifier);
    co_return item ? std::optional<QString>(item->coverUrl) : std::nullopt;
}

QString ArchiveApi::itemImageUrl(const QString& identifier) const
{
    const std::optional<QByteArray> segment = web_address::pathSegment(identifier);
    if (!segment)
        return QString();
    return QString::fromLatin1(catalog_answer::baseText(m_baseUrl) + "/services/img/" + *segment);
}

QCoro::Task<AudiobookPtr> ArchiveApi::enrichAudiobook(AudiobookPtr book)
{
    if (!book->archiveIdentifier)
        co_return AudiobookPtr(book);
    const std::optional<ArchiveItem> item = co_await getItem(*book->archiveIdentifier);
    co_return enrichedFromItem(book, item);
}

AudiobookPtr enrichedFromItem(const AudiobookPtr& book, const std::optional<ArchiveItem>& item)
{
    std::optional<QString> cover;
    std::optional<qint64> totalTime;
    if (item) {
        cover = item->coverUrl;
        qint64 total = 0;
        for (const Chapter& chapter : item->chapters)
            total += chapter.durationSecs.value_or(0);
        if (total >= 1)
            totalTime = total;
    }
    return book->copyWith(cover, totalTime);
}
