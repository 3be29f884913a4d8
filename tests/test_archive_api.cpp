// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "failure_of.h"
#include "records/failure.h"
#include "services/archive_api.h"
#include "services/http_client.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(QUILLORA_FIXTURES_DIR "/real-api/archive/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

const QUrl archive(QStringLiteral("https://archive.org"));

// Chapters in a compact form: "id|title|file address after the item|duration|section number", "-" for
// absent. The file addresses are under `prefix`, by default the public Archive's download address.
QStringList describe(const ChapterList& chapters, const QString& identifier, QString prefix = {})
{
    QStringList lines;
    if (prefix.isEmpty())
        prefix = QStringLiteral("https://archive.org/download/") + identifier + QLatin1Char('/');
    for (const Chapter& chapter : chapters) {
        const QString file = chapter.audioUrl.startsWith(prefix) ? chapter.audioUrl.mid(prefix.size())
                                                                 : QStringLiteral("?") + chapter.audioUrl;
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(chapter.id, chapter.title, file,
                          chapter.durationSecs ? QString::number(*chapter.durationSecs) : QStringLiteral("-"),
                          chapter.sectionNumber ? QString::number(*chapter.sectionNumber)
                                                : QStringLiteral("-"));
    }
    return lines;
}

// One entry of an item's "files" as the Archive writes it; empty members are left out.
Json archiveFile(const char* name, const char* source, const char* format, const char* original = "",
                 const char* length = "", const char* title = "")
{
    Json entry{{"name", name}, {"source", source}, {"format", format}};
    for (const auto& [key, value] : {std::pair{"original", original}, {"length", length}, {"title", title}})
        if (*value)
            entry[key] = value;
    return entry;
}

} // namespace

// Test bodies are defined below the class: moc misreads raw strings inside a class body.
class ArchiveApiTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager network;
    HttpClient http{network, 5s};
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<ArchiveApi> api;

    QString base() const { return server->baseUrl().toString(); }
    void serveMetadata(const QByteArray& body, int status = 200);
    // What one operation gave: its failure, or what came back ("(2 books)", "(cover …)"; empty for
    // an empty list or no cover).
    struct Outcome {
        std::optional<Failure> failure;
        QString result;
    };
    Outcome outcomeOf(const QString& operation);

private slots:
    void init();
    void searchRequests_data();
    void searchRequests();
    void itemAddresses_data();
    void itemAddresses();
    void statusOtherThan200();
    void malformedAnswersFailTheWholeCall_data();
    void malformedAnswersFailTheWholeCall();
    void emptyAnswers();
    void searchDocuments_data();
    void searchDocuments();
    void realSearchAnswers();
    void filesToChapters_data();
    void filesToChapters();
    void chaptersCarryTheSizeOfTheFileTheyPlay_data();
    void chaptersCarryTheSizeOfTheFileTheyPlay();
    void cleanFileName_data();
    void cleanFileName();
    void lengthSeconds_data();
    void lengthSeconds();
    void irregularItems_data();
    void irregularItems();
    void realItemsGiveOneChapterPerTrack_data();
    void realItemsGiveOneChapterPerTrack();
    void realItemsNameTheirReader_data();
    void realItemsNameTheirReader();
    void readersFromTheDescription_data();
    void readersFromTheDescription();
    void coverChoice_data();
    void coverChoice();
    void enrichWithoutIdentifierMakesNoRequest();
    void enrichRealItem();
    void enrichKeepsOwnValuesWhenNothingIsFound_data();
    void enrichKeepsOwnValuesWhenNothingIsFound();
    void enrichFailsOnMalformedMetadata();
};

void ArchiveApiTest::init()
{
    server = std::make_unique<TestHttpServer>();
    api = std::make_unique<ArchiveApi>(http, server->baseUrl());
}

void ArchiveApiTest::serveMetadata(const QByteArray& body, int status)
{
    server->fallback([body, status](const TestRequest&) { return TestResponse::json(body, status); });
}

ArchiveApiTest::Outcome ArchiveApiTest::outcomeOf(const QString& operation)
{
    if (operation == QLatin1String("search")) {
        QList<AudiobookPtr> books;
        auto failure = failureOf([&]() -> QCoro::Task<void> { books = co_await api->searchSpanish(1); }());
        return {std::move(failure),
                books.isEmpty() ? QString() : QStringLiteral("(%1 books)").arg(books.size())};
    }
    if (operation == QLatin1String("files")) {
        ChapterList chapters;
        auto failure = failureOf(
            [&]() -> QCoro::Task<void> { chapters = co_await api->getAudioFiles(QStringLiteral("item")); }());
        return {std::move(failure),
                chapters.isEmpty() ? QString() : QStringLiteral("(%1 chapters)").arg(chapters.size())};
    }
    std::optional<QString> cover;
    auto failure = failureOf(
        [&]() -> QCoro::Task<void> { cover = co_await api->getCoverUrl(QStringLiteral("item")); }());
    return {std::move(failure), cover ? QStringLiteral("(cover %1)").arg(*cover) : QString()};
}

void ArchiveApiTest::searchRequests_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");    // null: absent
    QTest::addColumn<QString>("subject"); // null: absent
    QTest::addColumn<QByteArray>("target");

    const QByteArray q = "/advancedsearch.php?q=collection%3Alibrivoxaudio+AND+language%3Aspa";
    const QByteArray rest =
        "&fl%5B%5D=identifier&fl%5B%5D=title&fl%5B%5D=creator&fl%5B%5D=language&rows=50&page=";
    const QByteArray tail = "&output=json&sort%5B%5D=downloads+desc";
    QTest::newRow("first page, no narrowing") << 1 << QString() << QString() << q + rest + "1" + tail;
    QTest::newRow("empty text and subject") << 1 << ""
                                            << "" << q + rest + "1" + tail;
    QTest::newRow("subject and text")
        << 2 << "quijote"
        << "classic literature"
        << q + "+AND+subject%3A%22classic+literature%22+AND+%28quijote%29" + rest + "2" + tail;
    QTest::newRow("text is search syntax")
        << 3 << "\"don quijote\" OR cervantes" << QString()
        << q + "+AND+%28%22don+quijote%22+OR+cervantes%29" + rest + "3" + tail;
    QTest::newRow("non-ASCII and reserved characters")
        << 1 << "niño & ñu+1/2"
        << "children"
        << q + "+AND+subject%3A%22children%22+AND+%28ni%C3%B1o+%26+%C3%B1u%2B1%2F2%29" + rest + "1" + tail;
}

void ArchiveApiTest::searchRequests()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QString, subject);
    QFETCH(QByteArray, target);
    server->fallback([](const TestRequest&) { return TestResponse::json("{}"); });
    std::optional<QString> searchText;
    std::optional<QString> searchSubject;
    if (!text.isNull())
        searchText = text;
    if (!subject.isNull())
        searchSubject = subject;
    syncWait(api->searchSpanish(page, searchText, searchSubject), 10s);
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().first().method, QByteArray("GET"));
    QCOMPARE(server->requests().first().target, target);
}

void ArchiveApiTest::itemAddresses_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("metadataPath");
    QTest::addColumn<QByteArray>("filePath");

    QTest::newRow("plain") << "lazarillo_0912_librivox"
                           << "Lazarillo_de_Tormes_1_anonimo_64kb.mp3"
                           << QByteArray("/metadata/lazarillo_0912_librivox")
                           << QByteArray(
                                  "/download/lazarillo_0912_librivox/Lazarillo_de_Tormes_1_anonimo_64kb.mp3");
    QTest::newRow("spaces, accents, delimiters")
        << "mi libro"
        << "Capítulo 1 #2 ¿qué? [a].mp3" << QByteArray("/metadata/mi%20libro")
        << QByteArray("/download/mi%20libro/Cap%C3%ADtulo%201%20%232%20%C2%BFqu%C3%A9%3F%20%5Ba%5D.mp3");
    QTest::newRow("path characters kept")
        << "item"
        << "disc 1/ch_01(a)+b,c;d=e@f:g!$&'*~.mp3" << QByteArray("/metadata/item")
        << QByteArray("/download/item/disc%201/ch_01(a)+b,c;d=e@f:g!$&'*~.mp3");
    // A name is literal text: what looks like an escape is a percent sign, so none can climb.
    QTest::newRow("percent signs are literal")
        << "item"
        << "50%_off%20now %2e%2e.mp3" << QByteArray("/metadata/item")
        << QByteArray("/download/item/50%25_off%2520now%20%252e%252e.mp3");
    QTest::newRow("dots inside a name") << "item"
                                        << "Tomo 1/..cap...01.mp3" << QByteArray("/metadata/item")
                                        << QByteArray("/download/item/Tomo%201/..cap...01.mp3");
}

// The metadata request and a chapter's audio address go out with the identifier and the file
// name as they are, only characters a path cannot hold percent-encoded.
void ArchiveApiTest::itemAddresses()
{
    QFETCH(QString, identifier);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, metadataPath);
    QFETCH(QByteArray, filePath);
    Json answer{{"files", Json::array({Json{{"name", fileName.toStdString()}, {"format", "64Kbps MP3"}}})}};
    server->fallback([answer](const TestRequest&) {
        return TestResponse::json(QByteArray::fromStdString(answer.dump()));
    });

    const ChapterList chapters = syncWait(api->getAudioFiles(identifier), 10s);
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().first().target, metadataPath);
    QCOMPARE(chapters.size(), 1);
    QCOMPARE(chapters.first().audioUrl, base() + QString::fromLatin1(filePath));
    // The address is a finished URL: fetching it sends the same bytes.
    syncWait(http.get(QUrl(chapters.first().audioUrl)), 10s);
    QCOMPARE(server->requests().last().target, filePath);
}

void ArchiveApiTest::statusOtherThan200()
{
    for (const int status : {503, 201, 404}) {
        // A body that would give books, chapters and a cover: it must not be read.
        serveMetadata(
            R"({"response":{"docs":[{"identifier":"a"}]},"files":[{"name":"a.mp3"},{"name":"c.jpg"}]})",
            status);
        const Outcome search = outcomeOf("search");
        QVERIFY(search.failure);
        QCOMPARE(search.failure->kind(), Failure::Kind::ServerStatus);
        QCOMPARE(search.failure->message(), QStringLiteral("Error en Internet Archive: %1").arg(status));
        QCOMPARE(search.result, QString());
        for (const char* operation : {"files", "cover"}) {
            const Outcome outcome = outcomeOf(operation);
            QVERIFY(!outcome.failure);
            QCOMPARE(outcome.result, QString());
        }
    }
}

void ArchiveApiTest::malformedAnswersFailTheWholeCall_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail"); // of the MalformedAnswer failure

    const QString notJson = "la respuesta no es JSON válido";
    const QString notObject = "la respuesta JSON no es un objeto";
    const QString docElement = "cada elemento de \"docs\" debe ser un objeto";
    const QString fileElement = "cada elemento de \"files\" debe ser un objeto";
    const QString filesList = "\"files\" debe ser una lista o null";
    QTest::newRow("search: HTML") << "search" << QByteArray("<html></html>") << notJson;
    QTest::newRow("search: array top level") << "search" << QByteArray("[{}]") << notObject;
    QTest::newRow("search: response an array")
        << "search" << QByteArray(R"({"response":[]})") << "\"response\" debe ser un objeto o null";
    QTest::newRow("search: docs an object") << "search" << QByteArray(R"({"response":{"docs":{"0":{}}}})")
                                            << "\"docs\" debe ser una lista o null";
    QTest::newRow("search: doc a number")
        << "search" << QByteArray(R"({"response":{"docs":[1]}})") << docElement;
    QTest::newRow("search: good doc then null")
        << "search" << QByteArray(R"({"response":{"docs":[{"identifier":"a"},null]}})") << docElement;
    QTest::newRow("search: identifier a number")
        << "search" << QByteArray(R"({"response":{"docs":[{"identifier":5}]}})")
        << "\"identifier\" debe ser un texto o null";
    QTest::newRow("search: identifier a list")
        << "search" << QByteArray(R"({"response":{"docs":[{"identifier":["a"]}]}})")
        << "\"identifier\" debe ser un texto o null";
    QTest::newRow("search: creator list with a number")
        << "search" << QByteArray(R"({"response":{"docs":[{"creator":["A",1]}]}})")
        << "\"creator\" debe ser un texto, una lista de textos o null";
    QTest::newRow("search: creator an object")
        << "search" << QByteArray(R"({"response":{"docs":[{"creator":{}}]}})")
        << "\"creator\" debe ser un texto o null";
    QTest::newRow("search: title list with null")
        << "search" << QByteArray(R"({"response":{"docs":[{"title":[null]}]}})")
        << "\"title\" debe ser un texto, una lista de textos o null";
    QTest::newRow("search: language a number")
        << "search" << QByteArray(R"({"response":{"docs":[{"language":7}]}})")
        << "\"language\" debe ser un texto o null";
    QTest::newRow("files: not JSON") << "files" << QByteArray("{\"files\":[") << notJson;
    QTest::newRow("files: array top level") << "files" << QByteArray("[]") << notObject;
    QTest::newRow("files: keyed by name (old details form)")
        << "files" << fixture("details-json-es-lazarillo_0912_librivox.json") << filesList;
    QTest::newRow("files: a string") << "files" << QByteArray(R"({"files":"a.mp3"})") << filesList;
    QTest::newRow("files: entry a string") << "files" << QByteArray(R"({"files":["a.mp3"]})") << fileElement;
    QTest::newRow("files: name a number")
        << "files" << QByteArray(R"({"files":[{"name":5,"format":"VBR MP3"}]})")
        << "\"name\" debe ser un texto o null";
    QTest::newRow("files: format a list")
        << "files" << QByteArray(R"({"files":[{"name":"a.mp3","format":["MP3"]}]})")
        << "\"format\" debe ser un texto o null";
    QTest::newRow("files: audio without a name")
        << "files" << QByteArray(R"({"files":[{"name":null,"format":"VBR MP3"}]})")
        << "un archivo de audio no tiene \"name\"";
    QTest::newRow("files: length a number")
        << "files" << QByteArray(R"({"files":[{"name":"a.mp3","length":95}]})")
        << "\"length\" debe ser un texto o null";
    QTest::newRow("files: original a number")
        << "files" << QByteArray(R"({"files":[{"name":"a_64kb.mp3","format":"64Kbps MP3","original":3}]})")
        << "\"original\" debe ser un texto o null";
    QTest::newRow("cover: not JSON") << "cover" << QByteArray("") << notJson;
    QTest::newRow("cover: keyed by name (old details form)")
        << "cover" << fixture("details-json-es-lazarillo_0912_librivox.json") << filesList;
    QTest::newRow("cover: entry null") << "cover" << QByteArray(R"({"files":[null]})") << fileElement;
    QTest::newRow("cover: name a number")
        << "cover" << QByteArray(R"({"files":[{"name":1}]})") << "\"name\" debe ser un texto o null";
}

void ArchiveApiTest::malformedAnswersFailTheWholeCall()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);
    serveMetadata(body);
    const Outcome outcome = outcomeOf(operation);
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->kind(), Failure::Kind::MalformedAnswer);
    QCOMPARE(outcome.failure->detail(), detail);
    QCOMPARE(outcome.result, QString());
}

void ArchiveApiTest::emptyAnswers()
{
    for (const QByteArray& body :
         {QByteArray("{}"), QByteArray(R"({"response":null})"), QByteArray(R"({"response":{}})"),
          QByteArray(R"({"response":{"docs":null}})"), QByteArray(R"({"response":{"docs":[]}})")}) {
        serveMetadata(body);
        const Outcome search = outcomeOf("search");
        QVERIFY(!search.failure);
        QCOMPARE(search.result, QString());
    }
    for (const QByteArray& body :
         {QByteArray("{}"), QByteArray(R"({"files":null})"), QByteArray(R"({"files":[]})")}) {
        serveMetadata(body);
        const Outcome files = outcomeOf("files");
        const Outcome cover = outcomeOf("cover");
        QVERIFY(!files.failure && !cover.failure);
        QCOMPARE(files.result, QString());
        QCOMPARE(cover.result, QStringLiteral("(cover %1/services/img/item)").arg(base()));
    }
}

void ArchiveApiTest::searchDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("expected"); // the storage JSON of the book

    const auto book = [](const char* id, const char* title, const char* author, const char* language,
                         const char* identifier) {
        return QByteArray(R"({"id":)") + id + R"(,"title":)" + title + R"(,"author":)" + author +
               R"(,"description":null,"language":)" + language +
               R"(,"coverUrl":null,"totalTimeSecs":null,"totalTimeFormatted":null,"source":"librivox",)"
               R"("archiveIdentifier":)" +
               identifier + R"(,"librivoxUrl":null,"zipUrl":null,"rssUrl":null,"genres":[]})";
    };
    QTest::newRow("all fields") << QByteArray(
                                       R"({"identifier":"q_1","title":"Quijote","creator":"Cervantes",)"
                                       R"("language":"Spanish","downloads":9,"description":"x"})")
                                << book(R"("q_1")", R"("Quijote")", R"("Cervantes")", R"("Spanish")",
                                        R"("q_1")");
    QTest::newRow("no title, no identifier")
        << QByteArray("{}") << book(R"("")", R"("Sin título")", "null", "null", "null");
    QTest::newRow("nulls") << QByteArray(R"({"identifier":null,"title":null,"creator":null,"language":null})")
                           << book(R"("")", R"("Sin título")", "null", "null", "null");
    QTest::newRow("several values")
        << QByteArray(
               R"({"identifier":"x","title":["Uno","Dos"],"creator":["Ana","Luis"],"language":["spa","eng"]})")
        << book(R"("x")", R"("Uno")", R"("Ana, Luis")", R"("spa, eng")", R"("x")");
    QTest::newRow("empty lists") << QByteArray(R"({"identifier":"x","title":[],"creator":[],"language":[]})")
                                 << book(R"("x")", R"("Sin título")", "null", "null", R"("x")");
    // An identifier names the item's folders: one that cannot is no identifier.
    QTest::newRow("empty identifier")
        << QByteArray(R"({"identifier":""})") << book(R"("")", R"("Sin título")", "null", "null", "null");
    QTest::newRow("identifier that climbs")
        << QByteArray(R"({"identifier":".."})") << book(R"("..")", R"("Sin título")", "null", "null", "null");
    QTest::newRow("identifier with a folder") << QByteArray(R"({"identifier":"a/b"})")
                                              << book(R"("a/b")", R"("Sin título")", "null", "null", "null");
}

void ArchiveApiTest::searchDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, expected);
    QCOMPARE(audiobookFromArchiveJson(Json::parse(document.toStdString()))->toJsonText().toUtf8(), expected);
}

void ArchiveApiTest::realSearchAnswers()
{
    serveMetadata(fixture("advancedsearch-collection-nasa.json"));
    const auto nasa = syncWait(api->searchSpanish(1), 10s);
    QCOMPARE(nasa.size(), 50);
    QCOMPARE(nasa[0]->id, QStringLiteral("1redRoverGoesToMars-studentAstronautB-rollCompilation"));
    QCOMPARE(nasa[0]->title, QStringLiteral("Red rover Goes To Mars-Student Astronaut B-Roll Compilation"));
    QCOMPARE(*nasa[0]->author, QStringLiteral("NASA/JPL-Caltech"));
    QVERIFY(!nasa[0]->language);
    QVERIFY(!nasa[3]->author); // PhysicsOfToys has no creator
    const auto clouds = std::find_if(nasa.begin(), nasa.end(), [](const AudiobookPtr& book) {
        return book->id == QLatin1String("NasaSciFiles-Clouds");
    });
    QVERIFY(clouds != nasa.end());
    QCOMPARE(*(*clouds)->language, QStringLiteral("eng"));
    QCOMPARE(*(*clouds)->author, QStringLiteral("NASA LaRC Office of Education"));

    serveMetadata(fixture("advancedsearch-etree-collections.json"));
    const auto etree = syncWait(api->searchSpanish(1), 10s);
    QCOMPARE(etree.size(), 10);
    QCOMPARE(etree[0]->id, QStringLiteral("TheFloyds"));
    QCOMPARE(*etree[0]->archiveIdentifier, QStringLiteral("TheFloyds"));
    QCOMPARE(*etree[0]->author, QStringLiteral("The Floyds"));
}

void ArchiveApiTest::filesToChapters_data()
{
    QTest::addColumn<QByteArray>("filesJson");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("sorted, images and Ogg dropped")
        << QByteArray(R"([{"name":"b_02.mp3"},{"name":"a-01.mp3"},{"name":"cover.jpg","format":"JPEG"},)"
                      R"({"name":"c.ogg","format":"Ogg Vorbis"}])")
        << QStringList{"id-0|a 01|a-01.mp3|-|1", "id-1|b 02|b_02.mp3|-|2"};
    QTest::newRow("upper-case ending passes only by format")
        << QByteArray(R"([{"name":"Uno.MP3"},{"name":"Dos.MP3","format":"VBR MP3"}])")
        << QStringList{"id-0|Dos|Dos.MP3|-|1"};
    QTest::newRow("format mentions mp3, any name")
        << QByteArray(R"([{"name":"track.bin","format":"mp3 audio"}])")
        << QStringList{"id-0|track.bin|track.bin|-|1"};
    QTest::newRow("a track plays by its 64 kb copy")
        << QByteArray(
               R"([{"name":"a.mp3","source":"original","format":"VBR MP3","length":"95.5"},)"
               R"({"name":"a_128kb.mp3","source":"derivative","format":"128Kbps MP3","original":"a.mp3"},)"
               R"({"name":"a_64kb.mp3","source":"derivative","format":"64Kbps MP3","original":"a.mp3","length":"01:35"},)"
               R"({"name":"b.mp3","source":"original","format":"VBR MP3"},)"
               R"({"name":"b_64kb.mp3","source":"derivative","format":"64Kbps MP3","original":"b.mp3","length":"71:37"}])")
        << QStringList{"id-0|a|a_64kb.mp3|95|1", "id-1|b|b_64kb.mp3|4297|2"};
    QTest::newRow("else by another MP3 made from it, with the original's length")
        << QByteArray(
               R"([{"name":"a_128kb.mp3","source":"derivative","format":"128Kbps MP3","original":"a.mp3"},)"
               R"({"name":"a.mp3","source":"original","format":"VBR MP3","length":"1319.7"},)"
               R"({"name":"a.ogg","source":"derivative","format":"Ogg Vorbis","original":"a.mp3"}])")
        << QStringList{"id-0|a|a_128kb.mp3|1319|1"};
    QTest::newRow("else by itself")
        << QByteArray(R"([{"name":"x.mp3","source":"original","format":"128Kbps MP3","length":"12"},)"
                      R"({"name":"x.ogg","source":"derivative","format":"Ogg Vorbis","original":"x.mp3"},)"
                      R"({"name":"x.png","source":"derivative","format":"PNG","original":"x.ogg"}])")
        << QStringList{"id-0|x|x.mp3|12|1"};
    QTest::newRow("a copy of a copy belongs to the first original")
        << QByteArray(
               R"([{"name":"t.flac","source":"original","format":"Flac"},)"
               R"({"name":"t.mp3","source":"derivative","format":"VBR MP3","original":"t.flac"},)"
               R"({"name":"t_64kb.mp3","source":"derivative","format":"64Kbps MP3","original":"t.mp3"}])")
        << QStringList{"id-0|t|t_64kb.mp3|-|1"};
    QTest::newRow("an original the item does not list")
        << QByteArray(
               R"([{"name":"b.mp3","source":"original","format":"VBR MP3"},)"
               R"({"name":"a_64kb.mp3","source":"derivative","format":"64Kbps MP3","original":"a.wav"}])")
        << QStringList{"id-0|a|a_64kb.mp3|-|1", "id-1|b|b.mp3|-|2"};
    // By the copies' names "a0.mp3" would come before "a_64kb.mp3".
    QTest::newRow("tracks in the order of their originals")
        << QByteArray(
               R"([{"name":"a0.mp3","source":"original","format":"VBR MP3"},)"
               R"({"name":"a.mp3","source":"original","format":"VBR MP3"},)"
               R"({"name":"a_64kb.mp3","source":"derivative","format":"64Kbps MP3","original":"a.mp3"}])")
        << QStringList{"id-0|a|a_64kb.mp3|-|1", "id-1|a0|a0.mp3|-|2"};
    QTest::newRow("a loop of originals ends")
        << QByteArray(R"([{"name":"p.mp3","format":"VBR MP3","original":"q.mp3"},)"
                      R"({"name":"q.mp3","format":"VBR MP3","original":"p.mp3"}])")
        << QStringList{"id-0|p|p.mp3|-|1", "id-1|q|q.mp3|-|2"};
    QTest::newRow("copies without an original, named after their track")
        << QByteArray(R"([{"name":"a.mp3","format":"VBR MP3","length":"95.5"},)"
                      R"({"name":"a_128kb.mp3","format":"128Kbps MP3"},)"
                      R"({"name":"a_64kb.mp3","format":"64Kbps MP3","length":"01:35"},)"
                      R"({"name":"b_128kb.mp3","format":"128Kbps MP3"},{"name":"b.mp3","format":"VBR MP3"},)"
                      R"({"name":"c_64kb.mp3","format":"64Kbps MP3"}])")
        << QStringList{"id-0|a|a_64kb.mp3|95|1", "id-1|b|b_128kb.mp3|-|2", "id-2|c|c_64kb.mp3|-|3"};
    QTest::newRow("files without an original are tracks of their own")
        << QByteArray(R"([{"name":"2.mp3","format":"32Kbps MP3"},{"name":"1.mp3"},{"name":"x.m4b"}])")
        << QStringList{"id-0|1|1.mp3|-|1", "id-1|2|2.mp3|-|2"};
    QTest::newRow("archives and playlists are never chapters")
        << QByteArray(R"([{"name":"x_64kb_mp3.zip","format":"64Kbps MP3 ZIP","length":"6998.12"},)"
                      R"({"name":"x_64kb.m3u","format":"64Kbps M3U"},{"name":"x_vbr.m3u"},)"
                      R"({"name":"y_mp3.zip","format":"VBR ZIP"},{"name":"all.mp3.zip"}])")
        << QStringList{};
    QTest::newRow("whole-book m4b beside tracks is left out")
        << QByteArray(
               R"([{"name":"book.m4b","format":"LibriVox Apple Audiobook"},{"name":"t_64kb.mp3","format":"64Kbps MP3"}])")
        << QStringList{"id-0|t|t_64kb.mp3|-|1"};
    QTest::newRow("m4b when no MP3 is left")
        << QByteArray(
               R"([{"name":"z.m4b","format":"LibriVox Apple Audiobook"},{"name":"x.zip","format":"64Kbps MP3 ZIP"},)"
               R"({"name":"a.M4B","format":"M4B"}])")
        << QStringList{"id-0|a|a.M4B|-|1", "id-1|z|z.m4b|-|2"};
    // Code-point order: digits, upper case, lower case, "Á" (U+00C1), "Ａ" (U+FF21), then an emoji
    // (U+1F600), which UTF-16 order would put before "Ａ".
    QTest::newRow("plain code-point order")
        << QByteArray(
               R"([{"name":"😀.mp3"},{"name":"Ａ.mp3"},{"name":"Á.mp3"},{"name":"a.mp3"},{"name":"B.mp3"},)"
               R"({"name":"9.mp3"},{"name":"10.mp3"}])")
        << QStringList{"id-0|10|10.mp3|-|1",         "id-1|9|9.mp3|-|2",      "id-2|B|B.mp3|-|3",
                       "id-3|a|a.mp3|-|4",           "id-4|Á|%C3%81.mp3|-|5", "id-5|Ａ|%EF%BC%A1.mp3|-|6",
                       "id-6|😀|%F0%9F%98%80.mp3|-|7"};
    QTest::newRow("folder parts stay")
        << QByteArray(R"([{"name":"disc_1/ch-01_64kb.mp3","format":"64Kbps MP3","length":"3"}])")
        << QStringList{"id-0|disc 1/ch 01|disc_1/ch-01_64kb.mp3|3|1"};
    QTest::newRow("a track's own title, trimmed")
        << QByteArray(R"([{"name":"p_01_64kb.mp3","format":"64Kbps MP3","title":" 01 - Estrofas 1-13 "},)"
                      R"({"name":"p_00_64kb.mp3","format":"64Kbps MP3","title":"00 - Prologo"}])")
        << QStringList{"id-0|00 - Prologo|p_00_64kb.mp3|-|1", "id-1|01 - Estrofas 1-13|p_01_64kb.mp3|-|2"};
    QTest::newRow("blank or odd titles fall back to the file name")
        << QByteArray(R"([{"name":"a_1.mp3","title":"  "},{"name":"a_2.mp3","title":""},)"
                      R"({"name":"a_3.mp3","title":null},{"name":"a_4.mp3","title":4},{"name":"a_5.mp3"}])")
        << QStringList{"id-0|a 1|a_1.mp3|-|1", "id-1|a 2|a_2.mp3|-|2", "id-2|a 3|a_3.mp3|-|3",
                       "id-3|a 4|a_4.mp3|-|4", "id-4|a 5|a_5.mp3|-|5"};
    QTest::newRow("no files") << QByteArray("[]") << QStringList{};
}

void ArchiveApiTest::filesToChapters()
{
    QFETCH(QByteArray, filesJson);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(chaptersFromArchiveFiles(Json::parse(filesJson.toStdString()), QStringLiteral("id"),
                                               archive),
                      QStringLiteral("id")),
             expected);
}

void ArchiveApiTest::chaptersCarryTheSizeOfTheFileTheyPlay_data()
{
    QTest::addColumn<QByteArray>("filesJson");
    QTest::addColumn<std::optional<qint64>>("size");
    QTest::newRow("the played copy's, not the original's")
        << QByteArray(R"([{"name":"a.mp3","format":"VBR MP3","size":"28401513"},)"
                      R"({"name":"a_64kb.mp3","format":"64Kbps MP3","original":"a.mp3","size":"14200427"}])")
        << std::optional<qint64>(14200427);
    QTest::newRow("as a number") << QByteArray(R"([{"name":"a.mp3","size":5000}])")
                                 << std::optional<qint64>(5000);
    QTest::newRow("missing") << QByteArray(R"([{"name":"a.mp3"}])") << std::optional<qint64>();
    for (const char* odd : {"\"\"", "\"12kB\"", "\"-5\"", "0", "1.5", "[1]", "\"99999999999999999999\""})
        QTest::addRow("odd: %s", odd)
            << QByteArray(R"([{"name":"a.mp3","size":)") + odd + "}]" << std::optional<qint64>();
}

void ArchiveApiTest::chaptersCarryTheSizeOfTheFileTheyPlay()
{
    QFETCH(QByteArray, filesJson);
    QFETCH(std::optional<qint64>, size);
    const ChapterList chapters =
        chaptersFromArchiveFiles(Json::parse(filesJson.toStdString()), QStringLiteral("id"), archive);
    QCOMPARE(chapters.size(), 1);
    QCOMPARE(chapters.first().sizeBytes, size);
}

void ArchiveApiTest::cleanFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("underscores and dashes") << "a-01_b.mp3"
                                            << "a 01 b";
    QTest::newRow("ending in any case") << "Track.M4b"
                                        << "Track";
    QTest::newRow("only one ending") << "a.mp3.mp3"
                                     << "a.mp3";
    QTest::newRow("spaces not collapsed or trimmed") << "__a--b_.mp3"
                                                     << "  a  b ";
    QTest::newRow("64kb marker") << "cap_01_64kb.mp3"
                                 << "cap 01";
    QTest::newRow("128kb marker") << "cap_01_128kb.mp3"
                                  << "cap 01";
    QTest::newRow("marker inside the name stays") << "cap_64kb_x.mp3"
                                                  << "cap 64kb x";
    QTest::newRow("other endings stay") << "notes.txt"
                                        << "notes.txt";
    QTest::newRow("ending followed by a newline") << "a.mp3\n"
                                                  << "a.mp3\n";
}

void ArchiveApiTest::cleanFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(ArchiveApi::cleanFileName(name), title);
}

void ArchiveApiTest::lengthSeconds_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<qint64>("seconds"); // -1: absent
    QTest::newRow("whole") << "1319" << qint64(1319);
    QTest::newRow("decimal") << "1319.7" << qint64(1319);
    QTest::newRow("below a second") << "0.95" << qint64(0);
    QTest::newRow("mm:ss") << "29:34" << qint64(1774);
    QTest::newRow("minutes past 59") << "71:37" << qint64(4297);
    QTest::newRow("h:mm:ss") << "1:02:03" << qint64(3723);
    QTest::newRow("hh:mm:ss") << "01:56:36" << qint64(6996);
    QTest::newRow("seconds past 59") << "10:60" << qint64(-1);
    QTest::newRow("minutes past 59 with hours") << "1:60:00" << qint64(-1);
    QTest::newRow("one-digit seconds") << "1:2:3" << qint64(-1);
    QTest::newRow("fraction after a colon") << "29:34.5" << qint64(-1);
    QTest::newRow("dot without digits") << "12." << qint64(-1);
    QTest::newRow("leading dot") << ".5" << qint64(-1);
    QTest::newRow("sign") << "-5" << qint64(-1);
    QTest::newRow("comma") << "1,5" << qint64(-1);
    QTest::newRow("space") << " 12" << qint64(-1);
    QTest::newRow("trailing newline") << "12\n" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("words") << "unknown" << qint64(-1);
    QTest::newRow("too large") << "99999999999999999999" << qint64(-1);
}

void ArchiveApiTest::lengthSeconds()
{
    QFETCH(QString, length);
    QFETCH(qint64, seconds);
    const auto parsed = ArchiveApi::lengthSeconds(length);
    QCOMPARE(parsed.value_or(-1), seconds);
}

void ArchiveApiTest::irregularItems_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QStringList>("expected");
    const auto answer = [](const Json& files) {
        return QByteArray::fromStdString(
            Json{{"files", files}, {"metadata", {{"mediatype", "audio"}}}}.dump());
    };

    // Six tracks uploaded as VBR MP3; the Archive made 64 kb copies of three of them and a 128 kb
    // copy of one more.
    Json some = Json::array();
    for (int n = 1; n <= 6; ++n) {
        const std::string stem = "viaje_0" + std::to_string(n);
        const std::string original = stem + ".mp3";
        const std::string title = "0" + std::to_string(n) + " - Jornada " + std::to_string(n);
        some.push_back(archiveFile(original.c_str(), "original", "VBR MP3", "",
                                   (std::to_string(600 + n) + ".48").c_str(), title.c_str()));
        if (n == 1 || n == 3 || n == 6)
            some.push_back(archiveFile((stem + "_64kb.mp3").c_str(), "derivative", "64Kbps MP3",
                                       original.c_str(), ("10:0" + std::to_string(n)).c_str(),
                                       title.c_str()));
        if (n == 2)
            some.push_back(
                archiveFile((stem + "_128kb.mp3").c_str(), "derivative", "128Kbps MP3", original.c_str()));
        some.push_back(
            archiveFile((stem + ".ogg").c_str(), "derivative", "Ogg Vorbis", original.c_str(), "600.1"));
        some.push_back(archiveFile((stem + ".png").c_str(), "derivative", "PNG", (stem + ".ogg").c_str()));
    }
    some.push_back(archiveFile("viaje_librivox_64kb_mp3.zip", "derivative", "64Kbps MP3 ZIP",
                               "viaje_06_64kb.mp3", "1806.12"));
    some.push_back(archiveFile("viaje_librivox_64kb.m3u", "derivative", "64Kbps M3U", "viaje_06_64kb.mp3"));
    QTest::newRow("only some tracks have a 64 kb copy")
        << answer(some) << QStringList{"item-0|01 - Jornada 1|viaje_01_64kb.mp3|601|1",
                                       "item-1|02 - Jornada 2|viaje_02_128kb.mp3|602|2",
                                       "item-2|03 - Jornada 3|viaje_03_64kb.mp3|603|3",
                                       "item-3|04 - Jornada 4|viaje_04.mp3|604|4",
                                       "item-4|05 - Jornada 5|viaje_05.mp3|605|5",
                                       "item-5|06 - Jornada 6|viaje_06_64kb.mp3|606|6"};

    // The whole-book MP3 made from the .m4b sorts first and carries the last track's title.
    QTest::newRow("a whole-book MP3 made from the item's .m4b")
        << answer(Json::array(
               {archiveFile("Cuentos_librivox.m4b", "original", "LibriVox Apple Audiobook"),
                archiveFile("Cuentos_librivox_64kb.mp3", "derivative", "64Kbps MP3", "Cuentos_librivox.m4b",
                            "102:31", "03 - El último"),
                archiveFile("cuento_01.mp3", "original", "128Kbps MP3", "", "2050.11", "01 - El primero"),
                archiveFile("cuento_01_64kb.mp3", "derivative", "64Kbps MP3", "cuento_01.mp3", "34:10",
                            "01 - El primero"),
                archiveFile("cuento_02.mp3", "original", "128Kbps MP3", "", "2050.2", "02 - El segundo"),
                archiveFile("cuento_02_64kb.mp3", "derivative", "64Kbps MP3", "cuento_02.mp3", "34:10",
                            "02 - El segundo"),
                archiveFile("cuento_03.mp3", "original", "128Kbps MP3", "", "2051.3", "03 - El último"),
                archiveFile("cuento_03_64kb.mp3", "derivative", "64Kbps MP3", "cuento_03.mp3", "34:11",
                            "03 - El último"),
                archiveFile("Cuentos_librivox.png", "derivative", "PNG", "Cuentos_librivox.m4b")}))
        << QStringList{"item-0|01 - El primero|cuento_01_64kb.mp3|2050|1",
                       "item-1|02 - El segundo|cuento_02_64kb.mp3|2050|2",
                       "item-2|03 - El último|cuento_03_64kb.mp3|2051|3"};

    QTest::newRow("two 64 kb copies of one track")
        << answer(Json::array(
               {archiveFile("parte_01.mp3", "original", "128Kbps MP3", "", "61.5"),
                archiveFile("parte_01_64kb.mp3", "derivative", "64Kbps MP3", "parte_01.mp3", "01:01"),
                archiveFile("parte_02.mp3", "original", "128Kbps MP3", "", "62.5"),
                archiveFile("parte_02_64kb_1.mp3", "derivative", "64Kbps MP3", "parte_02.mp3", "01:03"),
                archiveFile("parte_02_64kb.mp3", "derivative", "64Kbps MP3", "parte_02.mp3", "01:02"),
                archiveFile("parte_03.mp3", "original", "128Kbps MP3", "", "63.5"),
                archiveFile("parte_03_64kb.mp3", "derivative", "64Kbps MP3", "parte_03.mp3", "01:03")}))
        << QStringList{"item-0|parte 01|parte_01_64kb.mp3|61|1", "item-1|parte 02|parte_02_64kb.mp3|62|2",
                       "item-2|parte 03|parte_03_64kb.mp3|63|3"};

    // Without tracks the whole book plays, as the .m4b that holds its chapter marks.
    QTest::newRow("only a whole book")
        << answer(
               Json::array({archiveFile("libro_64kb.mp3", "derivative", "64Kbps MP3", "libro.m4b", "102:31"),
                            archiveFile("libro.m4b", "original", "LibriVox Apple Audiobook"),
                            archiveFile("libro.ogg", "derivative", "Ogg Vorbis", "libro.m4b")}))
        << QStringList{"item-0|libro|libro.m4b|-|1"};
}

// Item shapes where real LibriVox items are irregular, read by the client from the loopback server.
void ArchiveApiTest::irregularItems()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QStringList, expected);
    server->route("/metadata/item", TestResponse::json(metadata));
    const ChapterList chapters = syncWait(api->getAudioFiles(QStringLiteral("item")), 10s);
    QCOMPARE(describe(chapters, QStringLiteral("item"), base() + "/download/item/"), expected);
}

void ArchiveApiTest::realItemsGiveOneChapterPerTrack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Lazarillo: 128Kbps, 64Kbps, Ogg, waveforms, ZIP, M3U")
        << "metadata-form-lazarillo_0912_librivox.json"
        << "lazarillo_0912_librivox"
        << QStringList{
               "lazarillo_0912_librivox-0|01 - Prologo - Tratado primero: Cuenta Lazaro su vida, y cuyo "
               "hijo fue.|Lazarillo_de_Tormes_1_anonimo_64kb.mp3|1774|1",
               "lazarillo_0912_librivox-1|02 - Tratado Segundo: Como Lazaro se asento con un clerigo, y "
               "de las cosas que con el paso.|Lazarillo_de_Tormes_2_anonimo_64kb.mp3|1410|2",
               "lazarillo_0912_librivox-2|03 - Tratado Tercero: Como Lazaro se asento con un escudero, y "
               "de lo que le acaecio con el.|Lazarillo_de_Tormes_3_anonimo_64kb.mp3|2220|3",
               "lazarillo_0912_librivox-3|04 - Tratados Cuarto y Quinto: Como Lazaro se asento con un "
               "fraile de la Merced, y de lo que le acaecio con el. Como Lazaro se asento con un buldero, "
               "y de las cosas que con el paso.|Lazarillo_de_Tormes_4_anonimo_64kb.mp3|1148|4",
               "lazarillo_0912_librivox-4|05 - Tratados Sexto y Septimo: Como Lazaro se asento con un "
               "capellan, y lo que con el paso. Como Lazaro se asento con un alguacil, y de lo que le "
               "acaecio con el.|Lazarillo_de_Tormes_5_anonimo_64kb.mp3|443|5"};
    QTest::newRow("Capitán Veneno")
        << "metadata-form-capitan_veneno_1002_librivox.json"
        << "capitan_veneno_1002_librivox"
        << QStringList{"capitan_veneno_1002_librivox-0|Parte 01|capitanveneno_01_alarcon_64kb.mp3|1962|1",
                       "capitan_veneno_1002_librivox-1|Parte 02|capitanveneno_02_alarcon_64kb.mp3|1709|2",
                       "capitan_veneno_1002_librivox-2|Parte 03|capitanveneno_03_alarcon_64kb.mp3|2108|3",
                       "capitan_veneno_1002_librivox-3|Parte 04|capitanveneno_04_alarcon_64kb.mp3|2259|4"};
    QTest::newRow("test2: VBR and 64Kbps of one track, VBR ZIP and M3U")
        << "metadata-test2.json"
        << "test2" << QStringList{"test2-0|Audacity Test #3|AudacityTest003_64kb.mp3|148|1"};
    QTest::newRow("collection without audio") << "metadata-nasa-collection.json"
                                              << "nasa" << QStringList{};
}

// The recorded items served as the item's metadata answer, read by the client.
void ArchiveApiTest::realItemsGiveOneChapterPerTrack()
{
    QFETCH(QString, file);
    QFETCH(QString, identifier);
    QFETCH(QStringList, expected);
    server->route("/metadata/" + identifier.toUtf8(), TestResponse::json(fixture(file)));
    const ChapterList chapters = syncWait(api->getAudioFiles(identifier), 10s);
    QCOMPARE(describe(chapters, identifier, base() + "/download/" + identifier + '/'), expected);
}

void ArchiveApiTest::realItemsNameTheirReader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("readers"); // every chapter's
    QTest::newRow("Lazarillo") << "metadata-form-lazarillo_0912_librivox.json"
                               << "lazarillo_0912_librivox" << QStringList{"Tux"};
    QTest::newRow("Capitán Veneno") << "metadata-form-capitan_veneno_1002_librivox.json"
                                    << "capitan_veneno_1002_librivox" << QStringList{"Tux"};
    // Its "creator" and the tracks' "artist" name who wrote it, not who reads it.
    QTest::newRow("test2, a podcast") << "metadata-test2.json"
                                      << "test2" << QStringList{};
}

// The reader a LibriVox item's description names ("… Read by Tux.") reads each of its chapters.
void ArchiveApiTest::realItemsNameTheirReader()
{
    QFETCH(QString, file);
    QFETCH(QString, identifier);
    QFETCH(QStringList, readers);
    server->route("/metadata/" + identifier.toUtf8(), TestResponse::json(fixture(file)));
    const ChapterList chapters = syncWait(api->getAudioFiles(identifier), 10s);
    QVERIFY(!chapters.isEmpty());
    for (const Chapter& chapter : chapters)
        QCOMPARE(chapter.readers, readers);
}

void ArchiveApiTest::readersFromTheDescription_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QStringList>("readers");
    QTest::newRow("a text, as today's metadata writes it")
        << QByteArray(R"({"description":"<a href=\"http://librivox.org\">LibriVox</a> recording of Cuentos. )"
                      R"(Read by C. S. de Tejada.\n\nLa edición popular…"})")
        << QStringList{"C. S. de Tejada"};
    QTest::newRow("the name before a tag")
        << QByteArray(R"({"description":["Read by Tux<br />M4B format available"]})") << QStringList{"Tux"};
    QTest::newRow("the first description that names one")
        << QByteArray(R"({"description":[7,"Summary","Read by Tux."]})") << QStringList{"Tux"};
    QTest::newRow("no name") << QByteArray(R"({"description":"Read by .\n"})") << QStringList{};
    QTest::newRow("no description") << QByteArray(R"({"creator":"Pedro Antonio de Alarcon"})")
                                    << QStringList{};
    // A description of another kind tells nothing and still lets the chapters through.
    QTest::newRow("description a number") << QByteArray(R"({"description":5})") << QStringList{};
    QTest::newRow("metadata not an object") << QByteArray(R"([])") << QStringList{};
    QTest::newRow("longer than a name")
        << "{\"description\":\"Read by " + QByteArray(300, 'a') + "\"}" << QStringList{};
}

void ArchiveApiTest::readersFromTheDescription()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QStringList, readers);
    serveMetadata(R"({"metadata":)" + metadata + R"(,"files":[{"name":"a.mp3","format":"VBR MP3"}]})");
    const ChapterList chapters = syncWait(api->getAudioFiles(QStringLiteral("item")), 10s);
    QCOMPARE(chapters.size(), 1);
    QCOMPARE(chapters[0].readers, readers);
}

void ArchiveApiTest::coverChoice_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("cover"); // the file name, or "img" for the generic item image

    QTest::newRow("Lazarillo: the JPEG cover")
        << fixture("metadata-form-lazarillo_0912_librivox.json") << "Lazarillo_de_Tormes_1003.jpg";
    QTest::newRow("test2: item tile, not the waveform before it")
        << fixture("metadata-test2.json") << "__ia_thumb.jpg";
    QTest::newRow("NASA: JPEG after a collection header")
        << fixture("metadata-nasa-collection.json") << "globe_west_540.jpg";
    QTest::newRow("Grateful Dead: first JPEG")
        << fixture("metadata-GratefulDead-collection.json") << "Billbongo.jpg";
    QTest::newRow("JPEG before Book Cover before Item Tile")
        << QByteArray(
               R"({"files":[{"name":"t.jpg","format":"Item Tile"},{"name":"b.jpg","format":"Book Cover"},)"
               R"({"name":"c.jpg","format":"JPEG"}]})")
        << "c.jpg";
    QTest::newRow("Book Cover before Item Tile")
        << QByteArray(
               R"({"files":[{"name":"t.jpg","format":"Item Tile"},{"name":"b.png","format":"Book Cover"}]})")
        << "b.png";
    QTest::newRow("upper-case PNG skipped for a later jpg")
        << QByteArray(R"({"files":[{"name":"A.PNG"},{"name":"b.jpg"}]})") << "b.jpg";
    QTest::newRow("waveforms and spectrograms are not covers")
        << QByteArray(
               R"({"files":[{"name":"t1.mp3","format":"VBR MP3"},{"name":"t1.png","format":"PNG"},)"
               R"({"name":"t1_spectrogram.png","format":"Spectrogram"},{"name":"t2.ogg","format":"Ogg Vorbis"},)"
               R"({"name":"t2.png","format":"PNG"},{"name":"art.png","format":"PNG"}]})")
        << "art.png";
    QTest::newRow("only waveforms: the item image")
        << QByteArray(R"({"files":[{"name":"t1.mp3"},{"name":"t1.png","format":"PNG"},)"
                      R"({"name":"t1_spectrogram.png","format":"Spectrogram"}]})")
        << "img";
    QTest::newRow("no image") << QByteArray(R"({"files":[{"name":"a.mp3"},{"name":"b.gif"},{"name":null}]})")
                              << "img";
}

void ArchiveApiTest::coverChoice()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QString, cover);
    serveMetadata(metadata);
    const std::optional<QString> found = syncWait(api->getCoverUrl(QStringLiteral("some_item")), 10s);
    QVERIFY(found);
    QCOMPARE(*found, cover == QLatin1String("img") ? base() + "/services/img/some_item"
                                                   : base() + "/download/some_item/" + cover);
    QCOMPARE(server->requests().first().target, QByteArray("/metadata/some_item"));
}

void ArchiveApiTest::enrichWithoutIdentifierMakesNoRequest()
{
    Audiobook record;
    record.id = QStringLiteral("10515");
    record.title = QStringLiteral("Critón");
    const AudiobookPtr book = makeAudiobook(record);
    const AudiobookPtr enriched = syncWait(api->enrichAudiobook(book), 10s);
    QCOMPARE(enriched.get(), book.get());
    QCOMPARE(server->requests().size(), 0);
}

void ArchiveApiTest::enrichRealItem()
{
    server->route("/metadata/lazarillo_0912_librivox",
                  TestResponse::json(fixture("metadata-form-lazarillo_0912_librivox.json")));
    Audiobook record;
    record.id = QStringLiteral("3579");
    record.title = QStringLiteral("Lazarillo de Tormes");
    record.author = QStringLiteral("Anónimo");
    record.totalTimeSecs = 6996;
    record.archiveIdentifier = QStringLiteral("lazarillo_0912_librivox");
    record.genres = QStringList{QStringLiteral("Picaresca")};
    const AudiobookPtr book = makeAudiobook(record);

    const AudiobookPtr enriched = syncWait(api->enrichAudiobook(book), 10s);
    QVERIFY(enriched.get() != book.get());
    QCOMPARE(*enriched->coverUrl, base() + "/download/lazarillo_0912_librivox/Lazarillo_de_Tormes_1003.jpg");
    QCOMPARE(*enriched->totalTimeSecs, 1774 + 1410 + 2220 + 1148 + 443); // the 64Kbps tracks only
    QCOMPARE(enriched->author, book->author);
    QCOMPARE(enriched->title, book->title);
    QVERIFY(enriched->genres.isSharedWith(book->genres));
    // Cover and chapters come from one metadata answer.
    QCOMPARE(server->requests().size(), 1);
}

void ArchiveApiTest::enrichKeepsOwnValuesWhenNothingIsFound_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("cover"); // expected, relative to the server for a found file
    QTest::newRow("no usable lengths")
        << 200
        << QByteArray(R"({"files":[{"name":"a.mp3","length":"n/a"},{"name":"b.mp3"},)"
                      R"({"name":"c.jpg","format":"JPEG"}]})")
        << "/download/item/c.jpg";
    QTest::newRow("lengths adding up to 0")
        << 200 << QByteArray(R"({"files":[{"name":"a.mp3","length":"0.4"}]})") << "/services/img/item";
    QTest::newRow("metadata status 500")
        << 500 << QByteArray(R"({"files":[{"name":"a.mp3","length":"5"}]})") << "own";
}

void ArchiveApiTest::enrichKeepsOwnValuesWhenNothingIsFound()
{
    QFETCH(int, status);
    QFETCH(QByteArray, metadata);
    QFETCH(QString, cover);
    serveMetadata(metadata, status);
    for (const bool hasOwn : {true, false}) {
        Audiobook record;
        record.id = QStringLiteral("item");
        record.title = QStringLiteral("t");
        record.archiveIdentifier = QStringLiteral("item");
        if (hasOwn) {
            record.coverUrl = QStringLiteral("https://covers/own.jpg");
            record.totalTimeSecs = 725;
        }
        const AudiobookPtr enriched = syncWait(api->enrichAudiobook(makeAudiobook(record)), 10s);
        QCOMPARE(enriched->totalTimeSecs, record.totalTimeSecs);
        if (cover == QLatin1String("own"))
            QCOMPARE(enriched->coverUrl, record.coverUrl);
        else
            QCOMPARE(*enriched->coverUrl, base() + cover);
    }
}

void ArchiveApiTest::enrichFailsOnMalformedMetadata()
{
    Audiobook record;
    record.id = QStringLiteral("item");
    record.title = QStringLiteral("t");
    record.archiveIdentifier = QStringLiteral("item");
    const AudiobookPtr book = makeAudiobook(record);
    serveMetadata("not json");
    const std::optional<Failure> notJson = failureOf(api->enrichAudiobook(book));
    QVERIFY(notJson);
    QCOMPARE(notJson->kind(), Failure::Kind::MalformedAnswer);
    QCOMPARE(notJson->detail(), QStringLiteral("la respuesta no es JSON válido"));
    // A cover step that succeeds does not hide a failing files step.
    serveMetadata(R"({"files":[{"name":"c.jpg","format":"JPEG"},{"name":"a.mp3","length":12}]})");
    const std::optional<Failure> length = failureOf(api->enrichAudiobook(book));
    QVERIFY(length);
    QCOMPARE(length->kind(), Failure::Kind::MalformedAnswer);
    QCOMPARE(length->detail(), QStringLiteral("\"length\" debe ser un texto o null"));
}

QTEST_GUILESS_MAIN(ArchiveApiTest)
#include "test_archive_api.moc"
