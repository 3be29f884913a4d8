// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/librivox_api.h"

#include "records/failure.h"
#include "records/json_fields.h"
#include "services/background.h"
#include "services/catalog_answer.h"
#include "services/http_client.h"
#include "services/web_address.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>

using namespace json_fields;
using catalog_answer::optionalArray;
using catalog_answer::requireObject;

namespace {

constexpr qint64 recentWindowSecs = 7776000; // 90 days
const QString catalogue = QStringLiteral("el catálogo");

QueryItems listQuery(int offset)
{
    return {{QStringLiteral("format"), QStringLiteral("json")},
            {QStringLiteral("extended"), QStringLiteral("1")},
            {QStringLiteral("coverart"), QStringLiteral("1")},
            {QStringLiteral("limit"), QStringLiteral("50")},
            {QStringLiteral("offset"), QString::number(offset)}};
}

// An identity ("id" of a book or a section): a string, or a number in decimal.
QString idText(const Json& object)
{
    const Json* value = member(object, "id");
    if (!value || !(value->is_string() || value->is_number_integer()))
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("\"id\" debe ser un texto o un número entero"));
    return textForm(*value);
}

// A member whose text form is a decimal integer ("725" or 725); anything else gives nothing.
std::optional<qint64> wholeNumber(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return parseDecimalInteger(textForm(*value));
}

// An HTML fragment as readable text, its lines where a browser breaks them, entities decoded.
QString plainText(const QString& html)
{
    // As in a browser, a "<" that cannot open a tag ("a < b") is text; Qt's reader would start a tag.
    static const QRegularExpression looseBracket(QStringLiteral("<(?![A-Za-z/!?])"));
    // Browsers read "</br>", "<br/ >" and "<br clear=all>" as line breaks; Qt's reader drops them.
    static const QRegularExpression lineBreak(QStringLiteral("</?br(?:[\\s/][^>]*)?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Text right after the end of a block starts a line of its own in a browser, even when the
    // block was never opened ("in French.</p>(Summary by …)"); Qt's reader runs it on.
    static const QString blocks = QStringLiteral(
        "(?:p|div|li|h[1-6]|blockquote|pre|ul|ol|dl|dt|dd|center|address|section|article|header|footer)");
    static const QRegularExpression blockEnd(
        QStringLiteral("(</%1\\s*>)(?=\\s*(?:[^<\\s]|<(?![/!]|(?:%1|br|hr)\\b)))").arg(blocks),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spaceAtLineEdge(QStringLiteral("[ \\t]*\\n[ \\t]*"));
    QString text = QString(html).replace(looseBracket, QStringLiteral("&lt;"));
    text.replace(lineBreak, QStringLiteral("<br>"));
    text.replace(blockEnd, QStringLiteral("\\1<p>"));
    return QTextDocumentFragment::fromHtml(text)
        .toPlainText()
        .replace(spaceAtLineEdge, QStringLiteral("\n"))
        .trimmed();
}

// Non-empty names from a list of objects, in list order.
QStringList namesIn(const Json& object, const char* listKey, const char* nameKey)
{
    QStringList names;
    if (const Json* list = optionalArray(object, listKey)) {
        for (const Json& element : *list) {
            const QString name = optionalString(requireObject(element, listKey), nameKey).value_or(QString());
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return names;
}

// Each author as "first last", the parts trimmed; an author with neither part is left out
// (anonymous works come as {"first_name": "", "last_name": "Anónimo"}).
QStringList authorNames(const Json& object)
{
    QStringList names;
    if (const Json* list = optionalArray(object, "authors")) {
        for (const Json& element : *list) {
            const Json& author = requireObject(element, "authors");
            QStringList parts;
            for (const char* key : {"first_name", "last_name"})
                parts.append(optionalString(author, key).value_or(QString()).trimmed());
            parts.removeAll(QString());
            if (!parts.isEmpty())
                names.append(parts.join(QLatin1Char(' ')));
        }
    }
    return names;
}

// The volunteers who read a section, as LibriVox names them, each once, in the answer's order. Only
// a note on the section: a list or an entry of another shape names nobody and fails nothing (this
// service has sent lists as objects before).
QStringList readerNames(const Json& section)
{
    const Json* readers = member(section, "readers");
    if (!readers || !readers->is_array())
        return {};
    QStringList names;
    QSet<QString> seen;
    for (const Json& reader : *readers) {
        const Json* name = reader.is_object() ? member(reader, "display_name") : nullptr;
        if (!name || !name->is_string())
            continue;
        const QString trimmed = toQString(name->get_ref<const std::string&>()).trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            names.append(trimmed);
        }
    }
    return names;
}

// Who reads each of a listed book's sections (sent with extended=1), in the answer's order; sections
// of another shape name nobody, and never fail the listing.
QList<QStringList> sectionReaders(const Json& book)
{
    const Json* sections = member(book, "sections");
    if (!sections || !sections->is_array())
        return {};
    QList<QStringList> readers;
    bool named = false;
    for (const Json& section : *sections) {
        const QStringList names = section.is_object() ? readerNames(section) : QStringList();
        named = named || !names.isEmpty();
        readers.append(names);
    }
    return named ? readers : QList<QStringList>();
}

QList<AudiobookPtr> booksOf(const HttpResponse& response)
{
    const Json answer = http::parseJsonObject(response);
    QList<AudiobookPtr> books;
    const Json* list = member(answer, "books");
    if (list && list->is_object())
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("\"books\" es un objeto y debe ser una lista"));
    if ((list = optionalArray(answer, "books")))
        for (const Json& element : *list)
            books.append(audiobookFromLibrivoxJson(requireObject(element, "books")));
    return books;
}

} // namespace

std::optional<QString> archiveIdentifierFromUrl(const QString& url)
{
    static const QRegularExpression details(QStringLiteral("archive\\.org/details/([^/?]+)"));
    const QRegularExpressionMatch match = details.match(url);
    if (!match.hasMatch() || !web_address::pathSegment(match.captured(1)))
        return std::nullopt;
    return match.captured(1);
}

AudiobookPtr audiobookFromLibrivoxJson(const nlohmann::json& object)
{
    Audiobook book;
    book.id = idText(object);
    book.title = optionalString(object, "title").value_or(QStringLiteral("Sin título"));
    const QStringList authors = authorNames(object);
    if (!authors.isEmpty())
        book.author = authors.join(QStringLiteral(", "));
    book.description = plainText(optionalString(object, "description").value_or(QString()));
    book.language = optionalString(object, "language");
    // Every address is used only as a web address; one that is not counts as missing.
    const Json* thumbnail = member(object, "coverart_thumbnail");
    if (thumbnail && thumbnail->is_string())
        book.coverUrl = web_address::accepted(optionalString(object, "coverart_thumbnail"));
    if (!book.coverUrl)
        book.coverUrl = web_address::accepted(optionalString(object, "coverart_jpg"));
    book.totalTimeSecs = wholeNumber(object, "totaltimesecs");
    book.totalTimeFormatted = optionalString(object, "totaltime");
    book.source = AudiobookSource::librivox;
    if (const auto archiveUrl = optionalString(object, "url_iarchive"))
        book.archiveIdentifier = archiveIdentifierFromUrl(*archiveUrl);
    book.librivoxUrl = web_address::accepted(optionalString(object, "url_librivox"));
    book.zipUrl = web_address::accepted(optionalString(object, "url_zip_file"));
    book.rssUrl = web_address::accepted(optionalString(object, "url_rss"));
    book.genres = namesIn(object, "genres", "name");
    book.sectionReaders = sectionReaders(object);
    return makeAudiobook(std::move(book));
}

Chapter chapterFromLibrivoxJson(const nlohmann::json& object)
{
    Chapter chapter;
    chapter.id = idText(object);
    chapter.title = optionalString(object, "title").value_or(QStringLiteral("Capítulo"));
    chapter.audioUrl = web_address::accepted(optionalString(object, "listen_url")).value_or(QString());
    chapter.durationSecs = wholeNumber(object, "playtime");
    chapter.sectionNumber = wholeNumber(object, "section_number");
    chapter.readers = readerNames(object);
    return chapter;
}

LibrivoxApi::LibrivoxApi(HttpClient& http, QUrl baseUrl, Clock clock)
    : m_http(http)
    , m_baseUrl(std::move(baseUrl))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{}

QUrl LibrivoxApi::urlFor(const QByteArray& encodedPath, const QByteArray& encodedQuery) const
{
    return http::encodedUrl(catalog_answer::baseText(m_baseUrl) + encodedPath + '?' + encodedQuery);
}

QCoro::Task<QList<AudiobookPtr>> LibrivoxApi::searchAudiobooks(int offset, std::optional<QString> searchText)
{
    // The caret anchors the title match at its start; it is sent escaped.
    QByteArray path = "/api/feed/audiobooks/title/%5Eall";
    if (searchText && !searchText->isEmpty())
        path = "/api/feed/audiobooks/title/%5E" + http::uriComponent(*searchText);
    const QUrl url = urlFor(path, http::query(listQuery(offset)));
    const HttpResponse response = co_await catalog_answer::get(m_http, url, catalogue);
    if (response.status != 200)
        throw catalog_answer::statusFailure(
            QStringLiteral("Error al cargar audiolibros: %1").arg(response.status), url);
    co_return booksOf(response);
}

QCoro::Task<QList<AudiobookPtr>> LibrivoxApi::searchByGenre(QString genre, int offset)
{
    const QByteArray path = "/api/feed/audiobooks/genre/" + http::uriComponent(genre);
    const QUrl url = urlFor(path, http::query(listQuery(offset)));
    const HttpResponse response = co_await catalog_answer::get(m_http, url, catalogue);
    if (response.status != 200)
        throw catalog_answer::statusFailure(
            QStringLiteral("Error al cargar por categoría: %1").arg(response.status), url);
    co_return booksOf(response);
}

QCoro::Task<QList<AudiobookPtr>> LibrivoxApi::getRecent()
{
    const qint64 since = (m_clock() - recentWindowSecs * 1000) / 1000;
    const QueryItems query{{QStringLiteral("since"), QString::number(since)},
                           {QStringLiteral("format"), QStringLiteral("json")},
                           {QStringLiteral("extended"), QStringLiteral("1")},
                           {QStringLiteral("coverart"), QStringLiteral("1")},
                           {QStringLiteral("limit"), QStringLiteral("10")}};
    const HttpResponse response =
        co_await catalog_answer::get(m_http, urlFor("/api/feed/audiobooks", http::query(query)), catalogue);
    if (response.status != 200)
        co_return QList<AudiobookPtr>();
    co_return booksOf(response);
}

QCoro::Task<ChapterList> LibrivoxApi::getChapters(QString bookId)
{
    const QueryItems query{{QStringLiteral("project_id"), bookId},
                           {QStringLiteral("format"), QStringLiteral("json")}};
    const QUrl url = urlFor("/api/feed/audiotracks", http::query(query));
    const HttpResponse response = co_await catalog_answer::get(m_http, url, catalogue);
    if (response.status != 200)
        throw catalog_answer::statusFailure(
            QStringLiteral("Error al cargar capítulos: %1").arg(response.status), url);

    // A long book's answer runs to megabytes: it is read off the UI thread. Named before it is
    // awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<ChapterList()> reading = [response] {
        const Json answer = http::parseJsonObject(response);
        ChapterList chapters;
        if (const Json* sections = optionalArray(answer, "sections")) {
            for (const Json& element : *sections) {
                // A section without a web address of its audio cannot be played or downloaded.
                Chapter chapter = chapterFromLibrivoxJson(requireObject(element, "sections"));
                if (!chapter.audioUrl.isEmpty())
                    chapters.append(std::move(chapter));
            }
        }
        return chapters;
    };
    co_return co_await inBackground<ChapterList>(std::move(reading));
}
