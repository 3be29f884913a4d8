// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalogue.h"

#include "archive_query.h"
#include "media.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kFirstExtraBookId = 900000;

QString str(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

std::string std8(const QString& text)
{
    return text.toStdString();
}

Json readJson(const QString& relativePath)
{
    QFile file(QStringLiteral(":/fixture-server/data/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture data file " + relativePath.toStdString());
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.begin(), bytes.end());
}

QString param(const QueryParams& query, const QString& key, const QString& fallback = {})
{
    for (const auto& [k, v] : query)
        if (k == key)
            return v;
    return fallback;
}

QStringList params(const QueryParams& query, const QString& key)
{
    QStringList values;
    for (const auto& [k, v] : query)
        if (k == key)
            values << v;
    return values;
}

int intParam(const QueryParams& query, const QString& key, int fallback)
{
    bool ok = false;
    const int value = param(query, key).toInt(&ok);
    return ok ? value : fallback;
}

quint32 crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// A length as the Archive writes an original's: seconds with a fraction, trailing zeros dropped.
QString decimalLength(double seconds)
{
    QString text = QString::number(seconds, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// A length as the Archive writes a derivative's: "mm:ss", minutes not capped at 59.
QString clockLength(double seconds)
{
    const long total = std::lround(seconds);
    return QStringLiteral("%1:%2")
        .arg(total / 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// The audio each chapter position plays: its own pitch (two octaves of semitones) and a length of 20-40 s.
double toneFrequency(int position)
{
    return 196.0 * std::pow(2.0, (position % 24) / 12.0);
}

int toneSeconds(int position)
{
    return 20 + (position * 13) % 21;
}

// "track_01_author_64kb.mp3" and its renditions share the stem "track_01_author".
QString trackStem(const QString& name)
{
    QString stem = name.left(name.lastIndexOf(QLatin1Char('.')));
    for (const char* suffix : {"_64kb", "_128kb", "_vbr", "_spectrogram"})
        if (stem.endsWith(QLatin1String(suffix))) {
            stem.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    return stem;
}

} // namespace

Answer Answer::json(const Json& value, bool asciiOnly, int status)
{
    const std::string text = value.dump(-1, ' ', asciiOnly);
    return {status, "application/json", QByteArray::fromStdString(text)};
}

Answer Answer::notFound()
{
    return {404, "text/html; charset=utf-8", "<html><body><h1>404 Not Found</h1></body></html>\n"};
}

struct Catalogue::Item {
    struct File {
        enum class Kind { Audio, WholeBook, Cover, Thumb, Tile, Waveform, Spectrogram, Playlist, Other };
        Kind kind = Kind::Other;
        int track = -1;
        QString format;
    };

    QString identifier, title, creator, language, subject, date, description;
    int downloads = 0;
    bool coverMissing = false;
    Json metadata; // the whole "/metadata" answer
    QHash<QString, File> files;
    QStringList audioOrder; // the names of the audio renditions, in the answer's order
    QString coverName, thumbName;
    QByteArray cover, thumb, tile;
    int trackCount = 0;
    uint seed = 0;

    bool spanish() const { return language == QLatin1String("spa"); }
};

struct Catalogue::Book {
    Json record; // the LibriVox record as stored
    QString id, title, librivoxCover;
    int addedDaysAgo = 100000;
    QStringList genres; // folded, each with its parent genres
    std::shared_ptr<Item> item;
};

// An item as asked for: a sample, or the generated copy number `copy` of one.
struct Catalogue::ItemRef {
    const Item* item = nullptr;
    int copy = 0;
    QString identifier;
};

Catalogue::Catalogue(int extraBooks)
    : m_extraBooks(std::max(0, extraBooks))
    , m_now(QDateTime::currentDateTimeUtc())
{
    load();
    makeMedia();
    for (const auto& book : m_books)
        if (book->item)
            buildFiles(*book->item);
    // The LibriVox records' own addresses must resolve here, or the sample books would not play.
    for (const auto& book : m_books) {
        for (const Json& section : book->record.value("sections", Json::array())) {
            const QString address = rewriteAddress(str(section.value("listen_url", Json())));
            static const QRegularExpression download(QStringLiteral("^/download/([^/]+)/(.+)$"));
            const auto match = download.match(address);
            if (match.hasMatch() && archiveDownload(match.captured(1), match.captured(2)).status != 200)
                throw std::runtime_error("chapter address without audio: " + address.toStdString());
        }
    }
    for (const auto& book : m_books)
        if (book->item && book->item->spanish())
            m_spanish << book.get();
    if (m_spanish.isEmpty())
        m_extraBooks = 0;
}

const Catalogue::Book* Catalogue::copyTemplate(int copy) const
{
    return m_spanish[(copy - 1) % m_spanish.size()];
}

Catalogue::~Catalogue() = default;

int Catalogue::sampleCount() const
{
    return int(m_books.size());
}

void Catalogue::load()
{
    m_notFoundBody = QByteArray::fromStdString(
        readJson(QStringLiteral("recorded/audiobooks-error-not-found-3167.json")).dump());
    const Json catalogue = readJson(QStringLiteral("catalogue.json"));
    for (const auto& [genre, parent] : catalogue.at("genreParents").items())
        m_genreParents.insert(foldText(QString::fromStdString(genre)), foldText(str(parent)));

    int order = 0;
    for (const Json& entry : catalogue.at("books")) {
        auto book = std::make_shared<Book>();
        const Json answer = readJson(str(entry.at("librivox")));
        const Json& books = answer.at("books");
        // Older answers keyed the books by position in an object; today's send an array.
        book->record = books.is_object() ? books.begin().value() : books.at(0);
        book->id = str(book->record.at("id"));
        book->title = str(book->record.at("title"));
        book->librivoxCover = str(entry.value("librivoxCover", Json("none")));
        book->addedDaysAgo = entry.value("addedDaysAgo", 100000);
        for (const Json& genre : book->record.value("genres", Json::array())) {
            QString name = foldText(str(genre.value("name", Json())));
            while (!name.isEmpty() && !book->genres.contains(name)) {
                book->genres << name;
                name = m_genreParents.value(name);
            }
        }
        if (entry.contains("item"))
            loadItem(*book, entry.at("item"), order);
        if (book->librivoxCover == QLatin1String("jpeg") && (!book->item || book->item->coverName.isEmpty()))
            throw std::runtime_error("book " + book->id.toStdString() + " has a cover but its item has none");
        int position = 0;
        for (const Json& section : book->record.value("sections", Json::array())) {
            const QString address = rewriteAddress(str(section.value("listen_url", Json())));
            if (address.startsWith(QLatin1String("/uploads/")))
                m_uploads.insert(address, position);
            ++position;
        }
        m_books.append(book);
        ++order;
    }
}

void Catalogue::loadItem(Book& book, const Json& itemData, int order)
{
    auto item = std::make_shared<Item>();
    item->identifier = str(itemData.at("identifier"));
    item->title = str(itemData.at("title"));
    item->creator = str(itemData.value("creator", Json()));
    item->language = str(itemData.value("language", Json()));
    item->subject = str(itemData.value("subject", Json()));
    item->date = str(itemData.value("date", Json("2010-01-01")));
    item->downloads = itemData.value("downloads", 0);
    item->description = str(book.record.value("description", Json()));
    item->coverMissing = itemData.value("coverMissing", false);
    item->seed = uint(qHash(item->identifier)) ^ uint(order * 47);

    if (itemData.contains("metadata")) {
        item->metadata = readJson(str(itemData.at("metadata")));
    } else {
        // An item in the shape the Archive gives LibriVox books: every chapter as an original MP3 and
        // its derivatives, an Ogg copy, waveform images, playlists, a whole-book ZIP and the cover.
        const QString pattern = str(itemData.at("tracks"));
        const QString original = str(itemData.value("original", Json("128Kbps MP3")));
        const bool vbr = original == QLatin1String("VBR MP3");
        const QString cover = str(itemData.value("cover", Json()));
        const QString m4b = str(itemData.value("m4b", Json()));
        const Json& sections = book.record.at("sections");
        const int count = int(sections.size());
        const QDateTime added = QDateTime::fromString(item->date, Qt::ISODate);
        int stamp = 0;
        auto file = [&](const QString& name, const char* source, const QString& format) {
            Json entry;
            entry["name"] = std8(name);
            entry["source"] = source;
            entry["format"] = std8(format);
            entry["mtime"] = std::to_string(added.toSecsSinceEpoch() + 3600 + 97 * stamp++);
            return entry;
        };
        Json files = Json::array();
        double total = 0;
        for (int n = 1; n <= count; ++n) {
            const Json& section = sections.at(size_t(n - 1));
            const QString stem = QString(pattern).replace(
                QLatin1String("{n}"), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
            const QString title = QStringLiteral("%1 - %2")
                                      .arg(n, 2, 10, QLatin1Char('0'))
                                      .arg(str(section.value("title", Json())));
            double seconds = str(section.value("playtime", Json("0"))).toDouble();
            const int hundredths = (n * 37 + 11) % 100;
            seconds += (hundredths == 0 ? 41 : hundredths) / 100.0;
            total += seconds;
            Json mp3 = file(stem + QStringLiteral(".mp3"), "original", original);
            mp3["creator"] = std8(item->creator);
            mp3["album"] = std8(item->title);
            mp3["title"] = std8(title);
            mp3["track"] = std8(QStringLiteral("%1/%2").arg(n).arg(count));
            mp3["length"] = std8(decimalLength(seconds));
            mp3["height"] = "0";
            mp3["width"] = "0";
            mp3["artist"] = std8(item->creator);
            mp3["genre"] = "Speech";
            files.push_back(mp3);
            auto derivative = [&](const QString& name, const QString& format, const QString& from) {
                Json entry = file(name, "derivative", format);
                entry["original"] = std8(from);
                return entry;
            };
            if (vbr) {
                Json mp3128 = derivative(stem + QStringLiteral("_128kb.mp3"), QStringLiteral("128Kbps MP3"),
                                         stem + ".mp3");
                mp3128["creator"] = std8(item->creator);
                mp3128["title"] = std8(title);
                mp3128["bitrate"] = "128";
                mp3128["length"] = std8(decimalLength(seconds - 0.01));
                files.push_back(mp3128);
            }
            Json mp364 =
                derivative(stem + QStringLiteral("_64kb.mp3"), QStringLiteral("64Kbps MP3"), stem + ".mp3");
            mp364["creator"] = std8(item->creator);
            mp364["title"] = std8(title);
            mp364["album"] = std8(item->title);
            mp364["bitrate"] = "64";
            mp364["length"] = std8(clockLength(seconds));
            mp364["height"] = "0";
            mp364["width"] = "0";
            files.push_back(mp364);
            Json ogg = derivative(stem + QStringLiteral(".ogg"), QStringLiteral("Ogg Vorbis"), stem + ".mp3");
            ogg["length"] = std8(decimalLength(seconds - 0.03));
            files.push_back(ogg);
            files.push_back(derivative(stem + QStringLiteral(".png"), QStringLiteral("PNG"), stem + ".ogg"));
            if (vbr)
                files.push_back(derivative(stem + QStringLiteral("_spectrogram.png"),
                                           QStringLiteral("Spectrogram"), stem + ".mp3"));
        }
        if (!cover.isEmpty()) {
            files.push_back(file(cover, "original", QStringLiteral("JPEG")));
            Json thumb = file(cover.left(cover.lastIndexOf(QLatin1Char('.'))) + QStringLiteral("_thumb.jpg"),
                              "derivative", QStringLiteral("JPEG Thumb"));
            thumb["original"] = std8(cover);
            files.push_back(thumb);
        }
        if (!m4b.isEmpty())
            files.push_back(file(m4b, "original", QStringLiteral("LibriVox Apple Audiobook")));
        files.push_back(file(QStringLiteral("__ia_thumb.jpg"), "original", QStringLiteral("Item Tile")));
        const QString& id = item->identifier;
        files.push_back(file(id + QStringLiteral("_64kb.m3u"), "derivative", QStringLiteral("64Kbps M3U")));
        files.push_back(
            vbr ? file(id + QStringLiteral("_vbr.m3u"), "derivative", QStringLiteral("VBR M3U"))
                : file(id + QStringLiteral("_128kb.m3u"), "derivative", QStringLiteral("128kbps M3U")));
        Json zip = file(id + QStringLiteral("_64kb_mp3.zip"), "derivative", QStringLiteral("64Kbps MP3 ZIP"));
        zip["length"] = std8(decimalLength(total + 2.08));
        files.push_back(zip);
        files.push_back(
            file(id + QStringLiteral("_archive.torrent"), "metadata", QStringLiteral("Archive BitTorrent")));
        files.push_back(file(id + QStringLiteral("_files.xml"), "original", QStringLiteral("Metadata")));
        files.push_back(file(id + QStringLiteral("_meta.xml"), "original", QStringLiteral("Metadata")));
        std::stable_sort(files.begin(), files.end(), [](const Json& a, const Json& b) {
            return a.at("name").get<std::string>() < b.at("name").get<std::string>();
        });

        const Json& readers = sections.empty() ? Json() : sections.at(0).value("readers", Json());
        const QString reader = readers.is_array() && !readers.empty()
                                   ? str(readers.at(0).value("display_name", Json()))
                                   : QStringLiteral("LibriVox volunteers");
        Json metadata;
        metadata["identifier"] = std8(id);
        metadata["mediatype"] = "audio";
        metadata["collection"] = {"librivoxaudio", "audio_bookspoetry"};
        metadata["creator"] = std8(item->creator);
        metadata["date"] = std8(item->date);
        metadata["description"] = std8(
            QStringLiteral(
                "<a href=\"http://librivox.org/\" rel=\"nofollow\">LibriVox</a> recording of %1. Read by "
                "%2.<br /><br />%3")
                .arg(item->title, reader, item->description));
        metadata["language"] = std8(item->language);
        metadata["licenseurl"] = "http://creativecommons.org/publicdomain/mark/1.0/";
        metadata["publicdate"] = std8(item->date + QStringLiteral(" 12:40:11"));
        metadata["subject"] = std8(item->subject);
        metadata["title"] = std8(item->title);
        metadata["year"] = std8(item->date.left(4));
        Json answer;
        answer["created"] = added.toSecsSinceEpoch() + 86400 * 30;
        answer["dir"] = std8(QStringLiteral("/1/items/") + id);
        answer["files"] = files;
        answer["files_count"] = files.size();
        answer["item_last_updated"] = added.toSecsSinceEpoch() + 86400;
        answer["item_size"] = 0;
        answer["metadata"] = metadata;
        item->metadata = answer;
    }

    // What each listed file serves, by its format.
    QStringList stems;
    for (const Json& entry : item->metadata.at("files")) {
        const QString name = str(entry.at("name"));
        const QString format = str(entry.value("format", Json()));
        Item::File file;
        file.format = format;
        using Kind = Item::File::Kind;
        if (format == QLatin1String("LibriVox Apple Audiobook"))
            file.kind = Kind::WholeBook;
        else if ((format.contains(QLatin1String("MP3")) && !format.contains(QLatin1String("ZIP"))) ||
                 format == QLatin1String("Ogg Vorbis"))
            file.kind = Kind::Audio;
        else if (format == QLatin1String("JPEG"))
            file.kind = Kind::Cover;
        else if (format == QLatin1String("JPEG Thumb"))
            file.kind = Kind::Thumb;
        else if (format == QLatin1String("Item Tile"))
            file.kind = Kind::Tile;
        else if (format == QLatin1String("PNG"))
            file.kind = Kind::Waveform;
        else if (format == QLatin1String("Spectrogram"))
            file.kind = Kind::Spectrogram;
        else if (format.contains(QLatin1String("M3U")))
            file.kind = Kind::Playlist;
        if (file.kind == Kind::Audio) {
            item->audioOrder << name;
            if (!stems.contains(trackStem(name)))
                stems << trackStem(name);
        }
        if (file.kind == Kind::Cover && item->coverName.isEmpty())
            item->coverName = name;
        if (file.kind == Kind::Thumb && item->thumbName.isEmpty())
            item->thumbName = name;
        item->files.insert(name, file);
    }
    stems.sort();
    item->trackCount = int(stems.size());
    for (auto it = item->files.begin(); it != item->files.end(); ++it) {
        using Kind = Item::File::Kind;
        if (it->kind == Kind::Audio || it->kind == Kind::Waveform || it->kind == Kind::Spectrogram)
            it->track = int(stems.indexOf(trackStem(it.key())));
        if (it->kind == Kind::WholeBook)
            it->track = item->trackCount;
    }
    m_items.insert(item->identifier, item);
    book.item = item;
}

void Catalogue::makeMedia()
{
    int positions = 1;
    for (const auto& item : std::as_const(m_items))
        positions = std::max(positions, item->trackCount + 1);
    for (int position = 0; position < positions; ++position) {
        m_tones << media::wavTone(toneFrequency(position), toneSeconds(position));
        m_waveforms << media::waveformImage(uint(position) * 7919u + 17u, false);
        m_spectrograms << media::waveformImage(uint(position) * 7919u + 17u, true);
    }
    for (const auto& item : std::as_const(m_items)) {
        if (!item->coverName.isEmpty()) {
            item->cover = media::coverImage(item->title, item->seed, 500, "JPEG");
            item->thumb = media::coverImage(item->title, item->seed, 150, "JPEG");
        }
        item->tile = media::coverImage(item->title, item->seed, 180, "JPEG");
    }
}

void Catalogue::buildFiles(Item& item)
{
    // Generated items list the sizes and checksums of the bytes actually served; recorded ones keep theirs.
    if (!item.metadata.contains("created"))
        return;
    qint64 itemSize = 0;
    for (Json& entry : item.metadata.at("files")) {
        const QString name = str(entry.at("name"));
        const Answer served = archiveDownload(item.identifier, name);
        const QByteArray bytes = served.status == 200 ? served.body : name.toUtf8().repeated(40);
        // Renditions share their bytes, so each distinct body is summed up once.
        auto digest = m_digests.constFind(bytes.constData());
        if (digest == m_digests.constEnd()) {
            digest = m_digests.insert(
                bytes.constData(),
                {QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString(),
                 QByteArray::number(crc32(bytes), 16).rightJustified(8, '0').toStdString(),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString()});
        }
        entry["size"] = std::to_string(bytes.size());
        entry["md5"] = digest->md5;
        entry["crc32"] = digest->crc32;
        entry["sha1"] = digest->sha1;
        itemSize += bytes.size();
    }
    m_digests.clear();
    item.metadata["item_size"] = itemSize;
}

QString Catalogue::rewriteAddress(const QString& address) const
{
    // Audio and image addresses of both services are served here; page addresses are left alone.
    static const QRegularExpression host(QStringLiteral(
        "^https?://(?:www\\.)?(?:archive\\.org|librivox\\.org)(/(?:download|uploads|services/img)/.*)$"));
    const auto match = host.match(address);
    return match.hasMatch() ? m_baseUrl + match.captured(1) : address;
}

Catalogue::ItemRef Catalogue::resolveItem(const QString& identifier) const
{
    if (const auto item = m_items.value(identifier))
        return {item.get(), 0, identifier};
    static const QRegularExpression copyName(QStringLiteral("^(.+)_n(\\d+)$"));
    const auto match = copyName.match(identifier);
    if (!match.hasMatch())
        return {};
    const int copy = match.captured(2).toInt();
    if (copy < 1 || copy > m_extraBooks)
        return {};
    const Book* base = copyTemplate(copy);
    if (base->item->identifier != match.captured(1))
        return {};
    return {base->item.get(), copy, identifier};
}

// ---- LibriVox -------------------------------------------------------------------------------------

namespace {

QString copyTitle(const QString& title, int copy)
{
    return copy == 0 ? title : QStringLiteral("%1 (tomo %2)").arg(title).arg(copy);
}

} // namespace

Json Catalogue::librivoxRecord(const Book& book, int copy) const
{
    Json record = book.record;
    QString identifier = book.item ? book.item->identifier : QString();
    if (copy > 0) {
        const QString copyIdentifier = identifier + QStringLiteral("_n%1").arg(copy);
        record["id"] = std::to_string(kFirstExtraBookId + copy);
        record["title"] = std8(copyTitle(book.title, copy));
        const auto replace = [&](Json& field) {
            if (field.is_string())
                field = std8(str(field).replace(QStringLiteral("/") + identifier + QStringLiteral("/"),
                                                QStringLiteral("/") + copyIdentifier + QStringLiteral("/")));
        };
        if (record.contains("url_iarchive") && record["url_iarchive"].is_string())
            record["url_iarchive"] = std8(str(record["url_iarchive"])
                                              .replace(QRegularExpression(QStringLiteral("/details/.*$")),
                                                       QStringLiteral("/details/") + copyIdentifier));
        replace(record["url_zip_file"]);
        for (Json& section : record["sections"])
            replace(section["listen_url"]);
        identifier = copyIdentifier;
    }
    if (record.contains("url_zip_file") && record["url_zip_file"].is_string())
        record["url_zip_file"] = std8(rewriteAddress(str(record["url_zip_file"])));
    if (record.contains("sections"))
        for (Json& section : record["sections"])
            if (section.contains("listen_url") && section["listen_url"].is_string())
                section["listen_url"] = std8(rewriteAddress(str(section["listen_url"])));
    return record;
}

Answer Catalogue::librivoxPage(const QList<QPair<const Book*, int>>& books, const QueryParams& query) const
{
    int limit = intParam(query, QStringLiteral("limit"), 50);
    if (limit <= 0)
        limit = 50;
    const int offset = std::max(0, intParam(query, QStringLiteral("offset"), 0));
    const bool coverart = param(query, QStringLiteral("coverart")) == QLatin1String("1");
    Json list = Json::array();
    for (qsizetype i = offset; i < books.size() && i < qsizetype(offset) + limit; ++i) {
        const auto [book, copy] = books[i];
        Json record = librivoxRecord(*book, copy);
        if (coverart) {
            const QString identifier =
                book->item
                    ? book->item->identifier + (copy > 0 ? QStringLiteral("_n%1").arg(copy) : QString())
                    : QString();
            const QString folder =
                m_baseUrl + QStringLiteral("/download/") + identifier + QStringLiteral("/");
            QString jpg, thumbnail;
            if (book->librivoxCover == QLatin1String("jpeg")) {
                jpg = folder + book->item->coverName;
                thumbnail = folder +
                            (book->item->thumbName.isEmpty() ? book->item->coverName : book->item->thumbName);
            } else if (book->librivoxCover == QLatin1String("broken")) {
                // Addresses of a cover the item does not hold: they answer 404.
                jpg = folder + identifier + QStringLiteral("_cover.jpg");
                thumbnail = folder + identifier + QStringLiteral("_cover_thumb.jpg");
            }
            record["coverart_jpg"] = std8(jpg);
            record["coverart_pdf"] = "";
            record["coverart_thumbnail"] = std8(thumbnail);
        }
        list.push_back(record);
    }
    // An empty result carries LibriVox's "could not be found" body instead of a books list.
    if (list.empty())
        return {200, "application/json", m_notFoundBody};
    return Answer::json(Json{{"books", list}}, true);
}

Answer Catalogue::librivoxTitle(const QString& text, const QueryParams& query) const
{
    QString wanted = text;
    const bool anchored = wanted.startsWith(QLatin1Char('^'));
    if (anchored)
        wanted.remove(0, 1);
    const bool all = wanted.isEmpty() || (anchored && wanted == QLatin1String("all"));
    const QString folded = foldText(wanted);
    QList<QPair<const Book*, int>> found;
    auto consider = [&](const Book* book, int copy) {
        const QString title = foldText(copyTitle(book->title, copy));
        if (all || (anchored ? title.startsWith(folded) : title.contains(folded)))
            found.append({book, copy});
    };
    for (const auto& book : m_books)
        consider(book.get(), 0);
    for (int copy = 1; copy <= m_extraBooks; ++copy)
        consider(copyTemplate(copy), copy);
    return librivoxPage(found, query);
}

Answer Catalogue::librivoxGenre(const QString& genre, const QueryParams& query) const
{
    const QString folded = foldText(genre);
    QList<QPair<const Book*, int>> found;
    for (const auto& book : m_books)
        if (book->genres.contains(folded))
            found.append({book.get(), 0});
    return librivoxPage(found, query);
}

Answer Catalogue::librivoxBooks(const QueryParams& query) const
{
    QList<QPair<const Book*, int>> found;
    const QString id = param(query, QStringLiteral("id"));
    if (!id.isEmpty()) {
        for (const auto& book : m_books)
            if (book->id == id)
                found.append({book.get(), 0});
        return librivoxPage(found, query);
    }
    // Recently added books, newest first; "since" is in seconds since 1970.
    bool hasSince = false;
    const qint64 since = param(query, QStringLiteral("since")).toLongLong(&hasSince);
    for (const auto& book : m_books) {
        const qint64 added = m_now.toSecsSinceEpoch() - qint64(book->addedDaysAgo) * 86400;
        if (!hasSince || added >= since)
            found.append({book.get(), 0});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first->addedDaysAgo < b.first->addedDaysAgo;
    });
    return librivoxPage(found, query);
}

Answer Catalogue::librivoxTracks(const QueryParams& query) const
{
    const QString id = param(query, QStringLiteral("project_id"));
    for (const auto& book : m_books) {
        if (book->id == id) {
            const Json record = librivoxRecord(*book, 0);
            return Answer::json(Json{{"sections", record.value("sections", Json::array())}}, true);
        }
    }
    bool ok = false;
    const int copy = id.toInt(&ok) - kFirstExtraBookId;
    if (ok && copy >= 1 && copy <= m_extraBooks) {
        const Json record = librivoxRecord(*copyTemplate(copy), copy);
        return Answer::json(Json{{"sections", record.value("sections", Json::array())}}, true);
    }
    return {200, "application/json", QByteArrayLiteral("{\"error\":\"Audiotracks could not be found\"}")};
}

Answer Catalogue::librivoxUpload(const QString& path) const
{
    const auto found = m_uploads.constFind(path);
    if (found == m_uploads.constEnd())
        return Answer::notFound();
    return {200, "audio/wav", m_tones.value(*found, m_tones.first())};
}

// ---- Internet Archive ---------------------------------------------------------------------------

Answer Catalogue::archiveSearch(const QueryParams& query) const
{
    const QString q = param(query, QStringLiteral("q"));
    const ArchiveQuery parsed = ArchiveQuery::parse(q);
    int rows = intParam(query, QStringLiteral("rows"), 50);
    rows = rows < 0 ? 50 : std::min(rows, 10000);
    const int page = std::max(1, intParam(query, QStringLiteral("page"), 1));
    QStringList fields = params(query, QStringLiteral("fl[]"));
    for (const QString& list : params(query, QStringLiteral("fl")))
        fields << list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString sort = param(query, QStringLiteral("sort[]"), param(query, QStringLiteral("sort")));

    struct Doc {
        const Item* item;
        int copy;
        QString identifier, title;
        int downloads;
    };
    QList<Doc> docs;
    for (const auto& book : m_books)
        if (book->item)
            docs.append(
                {book->item.get(), 0, book->item->identifier, book->item->title, book->item->downloads});
    for (int copy = 1; copy <= m_extraBooks; ++copy) {
        const Item* base = copyTemplate(copy)->item.get();
        docs.append({base, copy, base->identifier + QStringLiteral("_n%1").arg(copy),
                     copyTitle(base->title, copy), std::max(1, 900 - copy)});
    }
    auto fieldValues = [](const Doc& doc, const QString& field) -> QStringList {
        const Item& item = *doc.item;
        if (field.isEmpty())
            return {doc.title, item.creator, item.subject, item.description};
        if (field == QLatin1String("identifier"))
            return {doc.identifier};
        if (field == QLatin1String("title"))
            return {doc.title};
        if (field == QLatin1String("creator"))
            return {item.creator};
        if (field == QLatin1String("subject"))
            return {item.subject};
        if (field == QLatin1String("description"))
            return {item.description};
        if (field == QLatin1String("language"))
            return {item.language};
        if (field == QLatin1String("collection"))
            return {QStringLiteral("librivoxaudio"), QStringLiteral("audio_bookspoetry")};
        if (field == QLatin1String("mediatype"))
            return {QStringLiteral("audio")};
        if (field == QLatin1String("date") || field == QLatin1String("year"))
            return {item.date};
        return {};
    };
    QList<Doc> matching;
    for (const Doc& doc : docs)
        if (!q.isEmpty() && parsed.matches([&](const QString& field) { return fieldValues(doc, field); }))
            matching.append(doc);
    const QStringList sortParts = sort.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool descending = sortParts.value(1) == QLatin1String("desc");
    if (sortParts.value(0) == QLatin1String("downloads"))
        std::stable_sort(matching.begin(), matching.end(), [&](const Doc& a, const Doc& b) {
            return descending ? a.downloads > b.downloads : a.downloads < b.downloads;
        });
    else if (sortParts.value(0) == QLatin1String("title") ||
             sortParts.value(0) == QLatin1String("titleSorter"))
        std::stable_sort(matching.begin(), matching.end(), [&](const Doc& a, const Doc& b) {
            const int order = foldText(a.title).compare(foldText(b.title));
            return descending ? order > 0 : order < 0;
        });

    const QStringList allFields{
        QStringLiteral("identifier"), QStringLiteral("title"),      QStringLiteral("creator"),
        QStringLiteral("language"),   QStringLiteral("subject"),    QStringLiteral("date"),
        QStringLiteral("mediatype"),  QStringLiteral("collection"), QStringLiteral("downloads")};
    const QStringList wanted = fields.isEmpty() ? allFields : fields;
    const qsizetype start = qsizetype(page - 1) * rows;
    Json list = Json::array();
    for (qsizetype i = start; i < matching.size() && i < start + rows; ++i) {
        const Doc& doc = matching[i];
        Json out = Json::object();
        for (const QString& field : wanted) {
            if (field == QLatin1String("downloads"))
                out["downloads"] = doc.downloads;
            else if (field == QLatin1String("collection"))
                out["collection"] = {"librivoxaudio", "audio_bookspoetry"};
            else if (field == QLatin1String("date"))
                out["date"] = std8(doc.item->date + QStringLiteral("T00:00:00Z"));
            else if (const QStringList values = fieldValues(doc, field);
                     !values.isEmpty() && !values.first().isEmpty())
                out[std8(field)] = std8(values.first());
        }
        list.push_back(out);
    }
    Json answer;
    answer["responseHeader"] = {{"status", 0},
                                {"QTime", 7},
                                {"params",
                                 {{"query", std8(q)},
                                  {"qin", std8(q)},
                                  {"fields", std8(fields.join(QLatin1Char(',')))},
                                  {"wt", "json"},
                                  {"sort", std8(sort)},
                                  {"rows", std::to_string(rows)},
                                  {"start", start}}}};
    answer["response"] = {{"numFound", matching.size()}, {"start", start}, {"docs", list}};
    return Answer::json(answer);
}

Answer Catalogue::archiveMetadata(const QString& identifier) const
{
    const ItemRef ref = resolveItem(identifier);
    // The Archive answers an identifier it does not know with an empty object.
    if (!ref.item)
        return Answer::json(Json::object());
    if (ref.copy == 0)
        return Answer::json(ref.item->metadata);
    Json copy = ref.item->metadata;
    copy["dir"] = std8(QStringLiteral("/1/items/") + identifier);
    Json& metadata = copy["metadata"];
    metadata["identifier"] = std8(identifier);
    metadata["title"] = std8(copyTitle(ref.item->title, ref.copy));
    return Answer::json(copy);
}

QByteArray Catalogue::playlist(const ItemRef& ref, const QString& format) const
{
    const QString suffix = format.startsWith(QLatin1String("64")) ? QStringLiteral("_64kb.mp3") : QString();
    QByteArray text;
    for (const QString& name : ref.item->audioOrder) {
        const bool is64 = name.endsWith(QLatin1String("_64kb.mp3"));
        const bool wanted = suffix.isEmpty() ? (!is64 && name.endsWith(QLatin1String(".mp3"))) : is64;
        if (wanted && !name.endsWith(QLatin1String("_128kb.mp3")))
            text += (m_baseUrl + QStringLiteral("/download/") + ref.identifier + QLatin1Char('/') + name)
                        .toUtf8() +
                    '\n';
    }
    return text;
}

Answer Catalogue::archiveDownload(const QString& identifier, const QString& fileName) const
{
    const ItemRef ref = resolveItem(identifier);
    if (!ref.item)
        return Answer::notFound();
    const auto found = ref.item->files.constFind(fileName);
    if (found == ref.item->files.constEnd())
        return Answer::notFound();
    using Kind = Item::File::Kind;
    switch (found->kind) {
    case Kind::Audio:
    case Kind::WholeBook:
        // The catalogue lists MP3, Ogg and M4B names, but every rendition is served as the generated
        // WAV bytes under that name: players probe the content rather than trust the name.
        return {200, "audio/wav", m_tones.value(found->track, m_tones.first())};
    case Kind::Cover:
        if (ref.item->coverMissing)
            return Answer::notFound();
        return {200, "image/jpeg", ref.item->cover};
    case Kind::Thumb:
        if (ref.item->coverMissing)
            return Answer::notFound();
        return {200, "image/jpeg", ref.item->thumb};
    case Kind::Tile:
        return {200, "image/jpeg", ref.item->tile};
    case Kind::Waveform:
        return {200, "image/png", m_waveforms.value(found->track, m_waveforms.first())};
    case Kind::Spectrogram:
        return {200, "image/png", m_spectrograms.value(found->track, m_spectrograms.first())};
    case Kind::Playlist:
        return {200, "audio/x-mpegurl", playlist(ref, found->format)};
    case Kind::Other:
        break;
    }
    return Answer::notFound();
}

Answer Catalogue::archiveItemImage(const QString& identifier) const
{
    const ItemRef ref = resolveItem(identifier);
    if (!ref.item)
        return Answer::notFound();
    return {200, "image/jpeg", ref.item->tile};
}
