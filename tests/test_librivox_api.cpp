// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "failure_of.h"
#include "records/failure.h"
#include "services/http_client.h"
#include "services/librivox_api.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// Returns the recorded bytes untouched. A fixture that cannot be opened aborts the whole run,
// because a test fed with an empty body might pass for the wrong reason.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(QUILLORA_FIXTURES_DIR "/real-api/librivox/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A record's storage JSON member, for comparing a mapping field by field.
template <class Record> QByteArray field(const Record& record, const QString& key)
{
    // The value comes back as JSON text, so a string keeps its quotes and an absent value reads
    // null. This keeps the text "42", the number 42 and no value at all apart. A key that the
    // record does not write throws.
    return QByteArray::fromStdString(record.toJson().at(key.toStdString()).dump());
}

// The 999 ms at the end are deliberate in effect: rounding to the nearest second would move the
// expected `since` from 1692224000 to 1692224001.
constexpr qint64 fixedNowMs = 1700000000999;

} // namespace

// Test bodies are defined below the class: moc misreads raw strings inside a class body.
class LibrivoxApiTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager network;
    // Built from `network`, so it has to stay declared after it. Members are destroyed in reverse
    // order, which takes the api down before the server and the client.
    HttpClient http{network, 5s};
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<LibrivoxApi> api;

    // The texts are taken by value because a coroutine can be suspended after its caller's
    // temporaries are gone. The two lists are the caller's and must live until the task has
    // finished.
    QCoro::Task<void> run(QString operation, QString text, int offset, QList<AudiobookPtr>* books,
                          ChapterList* chapters);
    // The failure of one operation, and how many books or chapters it gave.
    struct Outcome {
        std::optional<Failure> failure;
        qsizetype listed = 0;
    };
    Outcome outcomeOf(const QString& operation);
    AudiobookPtr mapOne(const QByteArray& bookJson);

private slots:
    // Qt Test calls this before each test function and again before each row of a table, so the
    // recorded requests and the routes start out empty every time.
    void init();
    void requestsGoOutByteForByte_data();
    void requestsGoOutByteForByte();
    void recentWindowFollowsTheClock();
    void statusOtherThan200_data();
    void statusOtherThan200();
    void malformedAnswersFailTheWholeCall_data();
    void malformedAnswersFailTheWholeCall();
    void bodyIsDecodedByItsCharset();
    void emptyAnswers_data();
    void emptyAnswers();
    void bookMapping_data();
    void bookMapping();
    void archiveIdentifierExtraction_data();
    void archiveIdentifierExtraction();
    void chapterMapping_data();
    void chapterMapping();
    void chaptersWithoutAudioAreLeftOut();
    void realBookAnswers();
    void realNamesAndDescriptions_data();
    void realNamesAndDescriptions();
    void realSections();
    void sectionReaders_data();
    void sectionReaders();
    void listedBooksNameTheirSectionsReaders();
    void transportFailuresReachTheCaller();
};

// Runs one operation by name; books or chapters land in the given lists.
QCoro::Task<void> LibrivoxApiTest::run(QString operation, QString text, int offset,
                                       QList<AudiobookPtr>* books, ChapterList* chapters)
{
    // Kept out of the co_await expression: GCC 12 mishandles a conditional's temporaries there.
    std::optional<QString> searchText;
    // A null text becomes no search text at all, while an empty one is passed on as an empty
    // string. The request table has a row for each, and both must lead to the same address.
    if (!text.isNull())
        searchText = text;
    // A name other than the three tested here falls through to the chapters, where `text` is the
    // book's id. A misspelt operation in a table would therefore ask for chapters.
    if (operation == QLatin1String("search"))
        *books = co_await api->searchAudiobooks(offset, searchText);
    else if (operation == QLatin1String("genre"))
        *books = co_await api->searchByGenre(text, offset);
    else if (operation == QLatin1String("recent"))
        *books = co_await api->getRecent();
    else
        *chapters = co_await api->getChapters(text);
}

// The text "x" and offset 0 serve all operations, as the tests using this look at the answer and
// not at the request. The lists are read only after `failureOf` has run the task to its end.
LibrivoxApiTest::Outcome LibrivoxApiTest::outcomeOf(const QString& operation)
{
    QList<AudiobookPtr> books;
    ChapterList chapters;
    std::optional<Failure> failure = failureOf(run(operation, QStringLiteral("x"), 0, &books, &chapters));
    // An operation fills one of the two lists, so the sum is its own count. When it throws, the
    // assignment after `co_await` is never reached and the count stays 0.
    return {std::move(failure), books.size() + chapters.size()};
}

// Sends the book through a whole search, over HTTP, decoding and parsing, so the mapping is tested
// as the application meets it. A wrong count aborts, since the QCOMPARE family returns without a
// value and cannot be used in a function that has one.
AudiobookPtr LibrivoxApiTest::mapOne(const QByteArray& bookJson)
{
    // The handler stays with the server after this function has returned, so it captures its own
    // copy of the book.
    server->fallback(
        [bookJson](const TestRequest&) { return TestResponse::json("{\"books\":[" + bookJson + "]}"); });
    const auto books = syncWait(api->searchAudiobooks(0), 10s);
    if (books.size() != 1)
        qFatal("expected one book");
    return books.first();
}

void LibrivoxApiTest::init()
{
    // The server comes first because the api is given its address, which is settled once the
    // server exists.
    server = std::make_unique<TestHttpServer>();
    // The clock is passed in as a function, which makes the window of recent books the same on
    // every run.
    api = std::make_unique<LibrivoxApi>(http, server->baseUrl(), [] { return fixedNowMs; });
}

// Whole request targets, compared byte for byte, for text in a path, text in a query and the
// computed time. The title search puts %5E, an escaped caret, before the text and asks for %5Eall
// when there is none.
void LibrivoxApiTest::requestsGoOutByteForByte_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("target");

    // The tail shared by the title and genre listings. Each row appends its own offset, which must
    // reach the address unchanged.
    const QByteArray list = "?format=json&extended=1&coverart=1&limit=50&offset=";
    QTest::newRow("all titles, no text")
        << "search" << QString() << 0 << "/api/feed/audiobooks/title/%5Eall" + list + "0";
    QTest::newRow("all titles, empty text") << "search"
                                            << "" << 0 << "/api/feed/audiobooks/title/%5Eall" + list + "0";
    QTest::newRow("two words, second page")
        << "search"
        << "el quijote" << 50 << "/api/feed/audiobooks/title/%5Eel%20quijote" + list + "50";
    // The leading space survives as %20, so the text is not trimmed before it is sent. The
    // apostrophe, parentheses and other marks stay literal, as `http::uriComponent` leaves them.
    QTest::newRow("text kept untrimmed, URI alphabet")
        << "search"
        << " Ñandú's (1)*!~" << 0
        << "/api/feed/audiobooks/title/%5E%20%C3%91and%C3%BA's%20(1)*!~" + list + "0";
    // The slash, question mark and hash have to be escaped. Left bare, they would end the path
    // segment or start a query or a fragment, and the server would see another request.
    QTest::newRow("path and query delimiters in the text")
        << "search"
        << "a/b?c#d&e=f+g%" << 0 << "/api/feed/audiobooks/title/%5Ea%2Fb%3Fc%23d%26e%3Df%2Bg%25" + list + "0";
    QTest::newRow("genre with an ampersand")
        << "genre"
        << "Action & Adventure" << 0 << "/api/feed/audiobooks/genre/Action%20%26%20Adventure" + list + "0";
    QTest::newRow("genre keeps its apostrophe")
        << "genre"
        << "Children's Fiction" << 100 << "/api/feed/audiobooks/genre/Children's%20Fiction" + list + "100";
    // 1700000000999 ms less 90 days is 1692224000999 ms: whole seconds, fraction dropped.
    QTest::newRow("recent books since 90 days ago")
        << "recent" << QString() << 0
        << QByteArray("/api/feed/audiobooks?since=1692224000&format=json&extended=1&coverart=1&limit=10");
    // The id goes into the query and not into the path, so the row after this one expects the form
    // alphabet: its space becomes a plus sign, where a title or a genre would have %20.
    QTest::newRow("chapters") << "chapters"
                              << "3579" << 0
                              << QByteArray("/api/feed/audiotracks?project_id=3579&format=json");
    QTest::newRow("chapters, id form-encoded")
        << "chapters"
        << "a b&c" << 0 << QByteArray("/api/feed/audiotracks?project_id=a+b%26c&format=json");
}

void LibrivoxApiTest::requestsGoOutByteForByte()
{
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QByteArray, target);
    // An empty object is a valid answer that lists nothing, so each operation ends without a
    // failure whatever address it asked for.
    server->fallback([](const TestRequest&) { return TestResponse::json("{}"); });
    QList<AudiobookPtr> books;
    ChapterList chapters;
    QVERIFY(!failureOf(run(operation, text, offset, &books, &chapters)));
    // Exactly one request: no operation may ask twice or probe another address first.
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().first().method, QByteArray("GET"));
    QCOMPARE(server->requests().first().target, target);
}

void LibrivoxApiTest::recentWindowFollowsTheClock()
{
    // 7776000000 ms are 90 days, so the window starts 5000 ms after the epoch and `since` is 5.
    // With 2500 ms more it starts at 7500 ms, which gives 7 with the fraction dropped.
    qint64 now = 7776000000 + 5000;
    // The lambda refers to the local `now`, so that moving it between the calls shows whether the
    // clock is read at each request or just once at construction.
    LibrivoxApi ticking(http, server->baseUrl(), [&now] { return now; });
    server->fallback([](const TestRequest&) { return TestResponse::json("{}"); });
    syncWait(ticking.getRecent(), 10s);
    now += 2500;
    syncWait(ticking.getRecent(), 10s);
    QCOMPARE(server->requests().at(0).query.split('&').first(), QByteArray("since=5"));
    QCOMPARE(server->requests().at(1).query.split('&').first(), QByteArray("since=7"));
}

// For these operations 200 is the one status accepted: 201, 202 and 203 are turned away although
// HTTP counts them as successes. The wording depends on the operation and ends with the status.
void LibrivoxApiTest::statusOtherThan200_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // of a ServerStatus failure; empty: no failure
    QTest::newRow("search 503") << "search" << 503 << "Error al cargar audiolibros: 503";
    QTest::newRow("search 201") << "search" << 201 << "Error al cargar audiolibros: 201";
    QTest::newRow("genre 503") << "genre" << 503 << "Error al cargar por categoría: 503";
    QTest::newRow("chapters 404") << "chapters" << 404 << "Error al cargar capítulos: 404";
    QTest::newRow("chapters 203") << "chapters" << 203 << "Error al cargar capítulos: 203";
    // Recent books answer an error status with an empty list.
    QTest::newRow("recent 500") << "recent" << 500 << "";
    QTest::newRow("recent 202") << "recent" << 202 << "";
}

void LibrivoxApiTest::statusOtherThan200()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(QString, message);
    // A body that would map to a book and a chapter: it must not be read.
    server->fallback([status](const TestRequest&) {
        // Holds both a book and a section with a usable address, so the one body serves every
        // operation. Any item listed would prove that it had been read.
        return TestResponse::json(
            R"({"books":[{"id":"1"}],"sections":[{"id":"2","listen_url":"https://x/u.mp3"}]})", status);
    });
    const Outcome outcome = outcomeOf(operation);
    QCOMPARE(outcome.listed, qsizetype(0));
    // An empty message stands for no failure, which is what tells the two recent rows from the
    // others.
    QCOMPARE(bool(outcome.failure), !message.isEmpty());
    if (outcome.failure) {
        QCOMPARE(outcome.failure->kind(), Failure::Kind::ServerStatus);
        QCOMPARE(outcome.failure->message(), message);
    }
}

// One wrong part anywhere fails the call with a detail that names the member at fault. Null is
// accepted for optional members, as the messages say, whereas a value of the wrong type is not
// taken for a missing one.
void LibrivoxApiTest::malformedAnswersFailTheWholeCall_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail"); // of the MalformedAnswer failure

    const QString notJson = "la respuesta no es JSON válido";
    const QString notObject = "la respuesta JSON no es un objeto";
    const QString notList = "\"books\" debe ser una lista o null";
    const QString element = "cada elemento de \"books\" debe ser un objeto";
    const QString badId = "\"id\" debe ser un texto o un número entero";
    QTest::newRow("HTML page") << "search" << QByteArray("<html>Bad gateway</html>") << notJson;
    QTest::newRow("empty body") << "genre" << QByteArray() << notJson;
    QTest::newRow("cut short") << "search" << QByteArray(R"({"books":[{"id":"1"})") << notJson;
    QTest::newRow("array top level") << "search" << QByteArray("[]") << notObject;
    QTest::newRow("string top level") << "recent" << QByteArray("\"books\"") << notObject;
    QTest::newRow("books is a string") << "search" << QByteArray(R"({"books":"none"})") << notList;
    // An object under "books" has a message of its own, apart from the one for a text, because
    // recorded answers really have this shape.
    QTest::newRow("books keyed by number (2014-2016 form)")
        << "search" << fixture("audiobooks-es-lazarillo-3579.json")
        << "\"books\" es un objeto y debe ser una lista";
    QTest::newRow("element is a number") << "genre" << QByteArray(R"({"books":[1]})") << element;
    // The first book is valid and must still not be returned: a listing is given whole or not at
    // all.
    QTest::newRow("valid book then a null")
        << "search" << QByteArray(R"({"books":[{"id":"1"},null]})") << element;
    QTest::newRow("no id") << "search" << QByteArray(R"({"books":[{"title":"t"}]})") << badId;
    QTest::newRow("id null") << "search" << QByteArray(R"({"books":[{"id":null}]})") << badId;
    // Whole numbers are accepted as ids, as 42 is in the mapping table. A fraction has no such
    // reading.
    QTest::newRow("id with a fraction") << "recent" << QByteArray(R"({"books":[{"id":1.5}]})") << badId;
    QTest::newRow("title a number") << "search" << QByteArray(R"({"books":[{"id":"1","title":5}]})")
                                    << "\"title\" debe ser un texto o null";
    QTest::newRow("language an array")
        << "recent" << QByteArray(R"({"books":[{"id":"1","language":["es"]}]})")
        << "\"language\" debe ser un texto o null";
    QTest::newRow("authors an object") << "search" << QByteArray(R"({"books":[{"id":"1","authors":{}}]})")
                                       << "\"authors\" debe ser una lista o null";
    QTest::newRow("author a string") << "search" << QByteArray(R"({"books":[{"id":"1","authors":["Ana"]}]})")
                                     << "cada elemento de \"authors\" debe ser un objeto";
    QTest::newRow("first_name a number")
        << "search" << QByteArray(R"({"books":[{"id":"1","authors":[{"first_name":7}]}]})")
        << "\"first_name\" debe ser un texto o null";
    QTest::newRow("last_name a list")
        << "search"
        << QByteArray(R"({"books":[{"id":"1","authors":[{"first_name":"A","last_name":["B"]}]}]})")
        << "\"last_name\" debe ser un texto o null";
    QTest::newRow("genre name a number")
        << "search" << QByteArray(R"({"books":[{"id":"1","genres":[{"name":3}]}]})")
        << "\"name\" debe ser un texto o null";
    // Stricter than for the thumbnail: in the mapping table a numeric `coverart_thumbnail` is
    // passed over in favour of this member, whereas a number here fails the call.
    QTest::newRow("coverart_jpg a number")
        << "search" << QByteArray(R"({"books":[{"id":"1","coverart_jpg":1}]})")
        << "\"coverart_jpg\" debe ser un texto o null";
    QTest::newRow("url_iarchive an object")
        << "search" << QByteArray(R"({"books":[{"id":"1","url_iarchive":{}}]})")
        << "\"url_iarchive\" debe ser un texto o null";
    QTest::newRow("sections an object") << "chapters" << QByteArray(R"({"sections":{"0":{"id":"1"}}})")
                                        << "\"sections\" debe ser una lista o null";
    QTest::newRow("section is a string") << "chapters" << QByteArray(R"({"sections":["1"]})")
                                         << "cada elemento de \"sections\" debe ser un objeto";
    QTest::newRow("listen_url a number")
        << "chapters" << QByteArray(R"({"sections":[{"id":"1","listen_url":5}]})")
        << "\"listen_url\" debe ser un texto o null";
    // The address is not a web address, and for that alone the section would just be left out. The
    // missing id still fails the call.
    QTest::newRow("section without id")
        << "chapters" << QByteArray(R"({"sections":[{"listen_url":"u"}]})") << badId;
}

void LibrivoxApiTest::malformedAnswersFailTheWholeCall()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);
    server->fallback([body](const TestRequest&) { return TestResponse::json(body); });
    const Outcome outcome = outcomeOf(operation);
    // No partial list may come along with the failure.
    QCOMPARE(outcome.listed, qsizetype(0));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->kind(), Failure::Kind::MalformedAnswer);
    QCOMPARE(outcome.failure->detail(), detail);
}

void LibrivoxApiTest::bodyIsDecodedByItsCharset()
{
    // "Critón" in ISO-8859-1: right under a declared charset, invalid as the UTF-8 of plain JSON.
    const QByteArray latin1 = "{\"books\":[{\"id\":\"1\",\"title\":\"Crit\xf3n\"}]}";
    server->fallback([latin1](const TestRequest& request) {
        TestResponse response = TestResponse::json(latin1);
        // The searched title closes the request's path, which lets the test choose the headers by
        // its search text: "latin" gets the declared charset, and any other text keeps the usual
        // JSON type.
        if (request.path.endsWith("latin"))
            response.headers = {{"Content-Type", "application/json; charset=ISO-8859-1"}};
        return response;
    });
    const auto books = syncWait(api->searchAudiobooks(0, QStringLiteral("latin")), 10s);
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first()->title, QStringLiteral("Critón"));
    // The same bytes once more, now without a charset. F3 followed by n is not valid UTF-8, so the
    // search must fail and not return a title with a damaged letter.
    const std::optional<Failure> invalidUtf8 = failureOf(api->searchAudiobooks(0, QStringLiteral("utf")));
    QVERIFY(invalidUtf8);
    QCOMPARE(invalidUtf8->kind(), Failure::Kind::MalformedAnswer);
}

// A missing list and a null one both mean that nothing was found, which is no failure. The
// malformed table has the other side: a list member of any other type is refused.
void LibrivoxApiTest::emptyAnswers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no books key") << "search" << QByteArray("{}");
    QTest::newRow("books null") << "genre" << QByteArray(R"({"books":null})");
    QTest::newRow("not-found answer") << "search" << fixture("audiobooks-error-not-found-3167.json");
    // A book in the answer does not help the chapters operation, which looks at "sections" alone.
    QTest::newRow("no sections key") << "chapters" << QByteArray(R"({"books":[{"id":"1"}]})");
    QTest::newRow("sections null") << "chapters" << QByteArray(R"({"sections":null})");
}

void LibrivoxApiTest::emptyAnswers()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, body);
    server->fallback([body](const TestRequest&) { return TestResponse::json(body); });
    const Outcome outcome = outcomeOf(operation);
    QVERIFY(!outcome.failure);
    QCOMPARE(outcome.listed, qsizetype(0));
}

// Each row names one field and its stored value. Absence is not uniform: a missing title gets a
// default text, a missing description becomes an empty text, and a missing author, cover or
// duration becomes null.
void LibrivoxApiTest::bookMapping_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected"); // the storage JSON value

    QTest::newRow("numeric id") << QByteArray(R"({"id":42})") << "id" << QByteArray(R"("42")");
    QTest::newRow("title missing") << QByteArray(R"({"id":"1"})") << "title" << QByteArray(R"("Sin título")");
    QTest::newRow("title null") << QByteArray(R"({"id":"1","title":null})") << "title"
                                << QByteArray(R"("Sin título")");
    QTest::newRow("first and last name")
        << QByteArray(R"({"id":"1","authors":[{"first_name":"Jules","last_name":"Verne"}]})") << "author"
        << QByteArray(R"("Jules Verne")");
    QTest::newRow("empty first name")
        << QByteArray(R"({"id":"1","authors":[{"first_name":"","last_name":"Anónimo"}]})") << "author"
        << QByteArray(R"("Anónimo")");
    QTest::newRow("no first name") << QByteArray(R"({"id":"1","authors":[{"last_name":"Anónimo"}]})")
                                   << "author" << QByteArray(R"("Anónimo")");
    QTest::newRow("no last name") << QByteArray(
                                         R"({"id":"1","authors":[{"first_name":"Rubén","last_name":null}]})")
                                  << "author" << QByteArray(R"("Rubén")");
    // In a raw string \t stays as two characters, and the JSON parser turns it into a tab.
    // Trimming must therefore deal with tabs as well as spaces, and happens before the parts are
    // joined, or the gap between the names would be too wide.
    QTest::newRow("two authors, parts trimmed, one space between")
        << QByteArray(
               R"({"id":"1","authors":[{"first_name":" Ana ","last_name":"\tPérez "},{"first_name":"  Luis \t"}]})")
        << "author" << QByteArray(R"("Ana Pérez, Luis")");
    // An author without any name leaves no trace in the result, not even a comma. The last entry
    // has nothing but an id and is dropped like the blank ones.
    QTest::newRow("nameless authors dropped")
        << QByteArray(R"({"id":"1","authors":[{"first_name":null,"last_name":""},{"first_name":" "},)"
                      R"({"first_name":"Rubén","last_name":"Darío"},{"id":"4"}]})")
        << "author" << QByteArray(R"("Rubén Darío")");
    // When no name remains the author is null, not an empty text.
    QTest::newRow("only nameless authors")
        << QByteArray(R"({"id":"1","authors":[{"first_name":"","last_name":" "}]})") << "author"
        << QByteArray("null");
    QTest::newRow("authors null") << QByteArray(R"({"id":"1","authors":null})") << "author"
                                  << QByteArray("null");
    // Tags are removed and both named and numeric entities are decoded, so &amp;#233; gives é and
    // &amp;#8212; a dash. The spaces after the closing tag must not survive at the end.
    QTest::newRow("description tags gone, entities decoded")
        << QByteArray(
               R"({"id":"1","description":"<p class='x'>Caf&eacute; <b>con</b> leche &amp; t&#233; &#8212; ya</p>   "})")
        << "description" << QByteArray(R"("Café con leche & té — ya")");
    // A paragraph that closes and the next one that opens make one line break between them, not
    // two, and each `br` makes one as well.
    QTest::newRow("description paragraphs and breaks as lines")
        << QByteArray(R"({"id":"1","description":"<p>Uno,</p><p>dos<br>tres<br/>cuatro</p>"})")
        << "description" << QByteArray(R"("Uno,\ndos\ntres\ncuatro")");
    // The \n here is a JSON escape, hence a real line break in the text received. Like other white
    // space in markup it counts as a single space; only tags make new lines.
    QTest::newRow("description white space of the markup collapsed")
        << QByteArray(R"({"id":"1","description":"  Una\n  línea   sola  "})") << "description"
        << QByteArray(R"("Una línea sola")");
    // A bracket followed by a space or a digit opens no tag. Removing everything from any `<` up
    // to the next `>` would swallow half of this sentence.
    QTest::newRow("description with brackets that open no tag")
        << QByteArray(R"({"id":"1","description":" a < b, 1<2, c <b>d</b> "})") << "description"
        << QByteArray(R"("a < b, 1<2, c d")");
    // Spellings of a break that must all count: closing form, space around the slash, upper case
    // and attributes.
    QTest::newRow("description line breaks a browser reads")
        << QByteArray(R"({"id":"1","description":"a</br>b<br/ >c<BR>d<br />e<br clear='all'>f</br >g"})")
        << "description" << QByteArray(R"("a\nb\nc\nd\ne\nf\ng")");
    // The text contains a closing parenthesis followed by a quote, which would end a plain raw
    // string. The `json` delimiter prevents that.
    QTest::newRow("description text after a block never opened")
        << QByteArray(R"json({"id":"1","description":"Poemas en francés.</p>(Resumen de Ana)"})json")
        << "description" << QByteArray(R"json("Poemas en francés.\n(Resumen de Ana)")json");
    // Each boundary of a block starts a new line, list items and headings included, in upper case
    // too. The inline `b` starts none: the line before "siete" comes from the end of the heading.
    QTest::newRow("description text after other blocks")
        << QByteArray(R"({"id":"1","description":"<div>Uno</div>dos<ul><li>tres</li><li>cuatro</li></ul>)"
                      R"(cinco<h3>seis</h3><b>siete</b></DIV>ocho"})")
        << "description" << QByteArray(R"("Uno\ndos\ntres\ncuatro\ncinco\nseis\nsiete\nocho")");
    // The whole name of the tag has to match. `brown` begins with the letters br and `bdi` with a
    // b, and neither may break the line; the break before "sola" is owed to the closing blocks.
    QTest::newRow("description tags that only start like a break")
        << QByteArray(R"({"id":"1","description":"vi<brown>da</p></div><bdi>sola</bdi>"})") << "description"
        << QByteArray(R"("vida\nsola")");
    // Spaces beside a break are dropped on both sides, and the white space between two paragraphs
    // does not become a line of its own.
    QTest::newRow("description spaces at line edges")
        << QByteArray(R"({"id":"1","description":"<p>Uno </p> \n <p> dos<br> tres</p>"})") << "description"
        << QByteArray(R"("Uno\ndos\ntres")");
    QTest::newRow("description null")
        << QByteArray(R"({"id":"1","description":null})") << "description" << QByteArray(R"("")");
    QTest::newRow("description missing")
        << QByteArray(R"({"id":"1"})") << "description" << QByteArray(R"("")");
    // The thumbnail is preferred. The rows after this one go through the reasons for falling back
    // to the other picture: empty, null, not a text, or not a web address.
    QTest::newRow("thumbnail wins")
        << QByteArray(
               R"({"id":"1","coverart_thumbnail":"https://x.org/t.jpg","coverart_jpg":"https://x.org/j.jpg"})")
        << "coverUrl" << QByteArray(R"("https://x.org/t.jpg")");
    QTest::newRow("empty thumbnail, jpg")
        << QByteArray(R"({"id":"1","coverart_thumbnail":"","coverart_jpg":"http://x.org/j.jpg"})")
        << "coverUrl" << QByteArray(R"("http://x.org/j.jpg")");
    QTest::newRow("null thumbnail, jpg")
        << QByteArray(R"({"id":"1","coverart_thumbnail":null,"coverart_jpg":"https://x.org/j.jpg"})")
        << "coverUrl" << QByteArray(R"("https://x.org/j.jpg")");
    QTest::newRow("numeric thumbnail, jpg")
        << QByteArray(R"({"id":"1","coverart_thumbnail":3,"coverart_jpg":"https://x.org/j.jpg"})")
        << "coverUrl" << QByteArray(R"("https://x.org/j.jpg")");
    // Addresses are used only as web addresses; anything else is as good as missing.
    QTest::newRow("local file thumbnail, jpg")
        << QByteArray(
               R"({"id":"1","coverart_thumbnail":"file:///etc/passwd","coverart_jpg":"https://x.org/j.jpg"})")
        << "coverUrl" << QByteArray(R"("https://x.org/j.jpg")");
    // With neither member usable the cover is null, so the inline picture and the resource path
    // never reach the record.
    QTest::newRow("no web cover at all")
        << QByteArray(
               R"({"id":"1","coverart_thumbnail":"data:image/png;base64,AAAA","coverart_jpg":"qrc:/x.png"})")
        << "coverUrl" << QByteArray("null");
    QTest::newRow("zip as a path") << QByteArray(R"({"id":"1","url_zip_file":"/etc/passwd"})") << "zipUrl"
                                   << QByteArray("null");
    // A valid address is stored exactly as received, since tidying the doubled slash could turn it
    // into a different one.
    QTest::newRow("zip with a doubled slash kept as sent")
        << QByteArray(R"({"id":"1","url_zip_file":"http://www.archive.org/download//x/x.zip"})") << "zipUrl"
        << QByteArray(R"("http://www.archive.org/download//x/x.zip")");
    QTest::newRow("rss without a host")
        << QByteArray(R"({"id":"1","url_rss":"https:///rss/1"})") << "rssUrl" << QByteArray("null");
    QTest::newRow("rss relative") << QByteArray(R"({"id":"1","url_rss":"rss/1"})") << "rssUrl"
                                  << QByteArray("null");
    QTest::newRow("page as script") << QByteArray(R"({"id":"1","url_librivox":"javascript:alert%281%29"})")
                                    << "librivoxUrl" << QByteArray("null");
    QTest::newRow("page over ftp") << QByteArray(R"({"id":"1","url_librivox":"ftp://librivox.org/x"})")
                                   << "librivoxUrl" << QByteArray("null");
    // The scheme is recognised in any case, and the stored text keeps the case it came with.
    QTest::newRow("page upper-case scheme")
        << QByteArray(R"({"id":"1","url_librivox":"HTTPS://librivox.org/x"})") << "librivoxUrl"
        << QByteArray(R"("HTTPS://librivox.org/x")");
    QTest::newRow("no cover") << QByteArray(R"({"id":"1"})") << "coverUrl" << QByteArray("null");
    // A duration may be a number or a text of digits. "12:05" and 25.35 are not whole seconds, and
    // they give null instead of a part of the value such as 12 or 25.
    QTest::newRow("seconds as a number")
        << QByteArray(R"({"id":"1","totaltimesecs":725})") << "totalTimeSecs" << QByteArray("725");
    QTest::newRow("seconds as a string")
        << QByteArray(R"({"id":"1","totaltimesecs":"725"})") << "totalTimeSecs" << QByteArray("725");
    QTest::newRow("seconds with a colon")
        << QByteArray(R"({"id":"1","totaltimesecs":"12:05"})") << "totalTimeSecs" << QByteArray("null");
    QTest::newRow("seconds with a fraction")
        << QByteArray(R"({"id":"1","totaltimesecs":25.35})") << "totalTimeSecs" << QByteArray("null");
    QTest::newRow("seconds null") << QByteArray(R"({"id":"1","totaltimesecs":null})") << "totalTimeSecs"
                                  << QByteArray("null");
    QTest::newRow("details address with a query")
        << QByteArray(
               R"({"id":"1","url_iarchive":"https://archive.org/details/quijote_1_librivox?tab=about"})")
        << "archiveIdentifier" << QByteArray(R"("quijote_1_librivox")");
    // An identifier of two dots would mean the parent folder if it were used in a path, so it
    // counts as none.
    QTest::newRow("details of a climbing identifier")
        << QByteArray(R"({"id":"1","url_iarchive":"https://archive.org/details/..?x"})")
        << "archiveIdentifier" << QByteArray("null");
    QTest::newRow("not a details address")
        << QByteArray(R"({"id":"1","url_iarchive":"https://archive.org/download/x/y.mp3"})")
        << "archiveIdentifier" << QByteArray("null");
    // Unlike the names of authors, those of genres keep their outer spaces. Empty, null and
    // missing names are left out of the list.
    QTest::newRow("genres: empty names dropped, not trimmed")
        << QByteArray(R"({"id":"1","genres":[{"name":" Poesía "},{"name":""},{"name":null},{"id":"3"}]})")
        << "genres" << QByteArray(R"([" Poesía "])");
    // The answer's own "source" is not consulted, so a server cannot pass a catalogue book off as
    // a downloaded one.
    QTest::newRow("source is always librivox")
        << QByteArray(R"({"id":"1","source":"downloaded"})") << "source" << QByteArray(R"("librivox")");
}

void LibrivoxApiTest::bookMapping()
{
    QFETCH(QByteArray, book);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    QCOMPARE(field(*mapOne(book), key), expected);
}

// The identifier is what follows `archive.org/details/` up to the next slash or question mark. The
// marker may stand anywhere in the text, but its case has to match.
void LibrivoxApiTest::archiveIdentifierExtraction_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("identifier"); // null: none
    QTest::newRow("old www address") << "http://www.archive.org/details/lazarillo_0912_librivox"
                                     << "lazarillo_0912_librivox";
    QTest::newRow("query string") << "https://archive.org/details/abc?x=1"
                                  << "abc";
    QTest::newRow("further path") << "https://archive.org/details/abc/file.mp3"
                                  << "abc";
    // A hash does not end the identifier, so the fragment remains part of it.
    QTest::newRow("any prefix, fragment kept") << "see: xarchive.org/details/abc#top"
                                               << "abc#top";
    QTest::newRow("host case differs") << "https://Archive.org/details/abc" << QString();
    QTest::newRow("nothing after details") << "https://archive.org/details/" << QString();
    QTest::newRow("query right after details") << "https://archive.org/details/?q=1" << QString();
    // After the first marker comes a slash at once, which leaves nothing to take. The search has
    // to go on to the second marker, where it finds b.
    QTest::newRow("second occurrence") << "archive.org/details//archive.org/details/b"
                                       << "b";
    QTest::newRow("empty") << "" << QString();
}

void LibrivoxApiTest::archiveIdentifierExtraction()
{
    QFETCH(QString, url);
    QFETCH(QString, identifier);
    const auto found = archiveIdentifierFromUrl(url);
    // A null identifier in the row means that nothing may be found. An empty identifier would fail
    // here, because it would still count as a value.
    QCOMPARE(found.has_value(), !identifier.isNull());
    if (found)
        QCOMPARE(*found, identifier);
}

void LibrivoxApiTest::chapterMapping_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");
    // Opens the object and gives it a listen address; each row adds its own members and the
    // closing brace.
    const QByteArray base = R"({"listen_url":"https://x/u.mp3",)";
    QTest::newRow("numeric id") << base + R"("id":352837})"
                                << "id" << QByteArray(R"("352837")");
    QTest::newRow("title missing") << base + R"("id":"1"})"
                                   << "title" << QByteArray(R"("Capítulo")");
    QTest::newRow("title null") << base + R"("id":"1","title":null})"
                                << "title" << QByteArray(R"("Capítulo")");
    QTest::newRow("playtime string") << base + R"("id":"1","playtime":"617"})"
                                     << "durationSecs" << QByteArray("617");
    QTest::newRow("playtime number") << base + R"("id":"1","playtime":617})"
                                     << "durationSecs" << QByteArray("617");
    QTest::newRow("playtime mm:ss") << base + R"("id":"1","playtime":"10:17"})"
                                    << "durationSecs" << QByteArray("null");
    // Numbering may start at 0, so 0 must be stored as a number and not be mistaken for a missing
    // one. The next row has the missing case, an empty text, which gives null.
    QTest::newRow("section number from 0") << base + R"("id":"1","section_number":"0"})"
                                           << "sectionNumber" << QByteArray("0");
    QTest::newRow("section number empty") << base + R"("id":"1","section_number":""})"
                                          << "sectionNumber" << QByteArray("null");
    QTest::newRow("no local path") << base + R"("id":"1"})"
                                   << "localPath" << QByteArray("null");
}

// Calls the mapping directly on a parsed section, without a server. Leaving out sections that have
// no audio is a step of the chapter list and is tested below.
void LibrivoxApiTest::chapterMapping()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    QCOMPARE(field(chapterFromLibrivoxJson(Json::parse(section.toStdString())), key), expected);
}

// Of ten sections two have a web address and are kept, in their original order. The rest are left
// out one by one without failing the call: null, empty or missing addresses, local paths, other
// schemes and an address without a host.
void LibrivoxApiTest::chaptersWithoutAudioAreLeftOut()
{
    server->fallback([](const TestRequest&) {
        return TestResponse::json(R"({"sections":[
            {"id":"1","listen_url":"https://x/1.mp3"},
            {"id":"2","listen_url":null},
            {"id":"3","listen_url":""},
            {"id":"4"},
            {"id":"5","listen_url":"https://x/5.mp3","title":"Cinco"},
            {"id":"6","listen_url":"/etc/passwd"},
            {"id":"7","listen_url":"file:///home/ana/.ssh/id_rsa"},
            {"id":"8","listen_url":"data:audio/mpeg;base64,SUQz"},
            {"id":"9","listen_url":"x/9.mp3"},
            {"id":"10","listen_url":"http:///10.mp3"}]})");
    });
    const ChapterList chapters = syncWait(api->getChapters(QStringLiteral("9")), 10s);
    QCOMPARE(chapters.size(), 2);
    QCOMPARE(chapters[0].id, QStringLiteral("1"));
    // The kept section has no title, so the default is filled in for it here too.
    QCOMPARE(chapters[0].title, QStringLiteral("Capítulo"));
    QCOMPARE(chapters[1].id, QStringLiteral("5"));
    QCOMPARE(chapters[1].audioUrl, QStringLiteral("https://x/5.mp3"));
}

void LibrivoxApiTest::realBookAnswers()
{
    // The route is given by path alone, without the query that the request also carries, and with
    // the caret in its escaped form, as the client sends it.
    server->route("/api/feed/audiobooks/title/%5Ecriton",
                  TestResponse::json(fixture("audiobooks-es-criton-10515.json")));
    server->route("/api/feed/audiobooks/title/%5Elysis",
                  TestResponse::json(fixture("audiobooks-en-lysis-8603.json")));

    const auto criton = syncWait(api->searchAudiobooks(0, QStringLiteral("criton")), 10s);
    QCOMPARE(criton.size(), 1);
    const Audiobook& book = *criton.first();
    QCOMPARE(book.id, QStringLiteral("10515"));
    QCOMPARE(book.title, QStringLiteral("Critón o el deber"));
    QCOMPARE(*book.author, QStringLiteral("Plato (Πλάτων)")); // a last name alone
    // The recorded text may hold markup and uneven white space; what is compared is the cleaned
    // result.
    QCOMPARE(*book.description,
             QStringLiteral("Diálogo entre Sócrates y Critón, horas antes de la ejecución del "
                            "filósofo, en que se trata del deber. Summary by Tux"));
    QCOMPARE(*book.language, QStringLiteral("Spanish"));
    // The recorded book has no cover that can be used, so the field is left without a value.
    QVERIFY(!book.coverUrl);
    // The seconds and the formatted time come from the same answer and agree: 33 minutes are 1980
    // seconds, and 18 more make 1998.
    QCOMPARE(*book.totalTimeSecs, 1998);
    QCOMPARE(*book.totalTimeFormatted, QStringLiteral("00:33:18"));
    QCOMPARE(book.source, AudiobookSource::librivox);
    QCOMPARE(*book.archiveIdentifier, QStringLiteral("criton_1601_librivox"));
    QCOMPARE(*book.librivoxUrl, QStringLiteral("http://librivox.org/criton-o-el-deber-by-plato/"));
    QCOMPARE(*book.zipUrl,
             QStringLiteral(
                 "http://www.archive.org/download//criton_1601_librivox/criton_1601_librivox_64kb_mp3.zip"));
    QCOMPARE(*book.rssUrl, QStringLiteral("http://librivox.org/rss/10515"));
    QCOMPARE(book.genres, QStringList{QStringLiteral("Ancient")});
    // One entry for each section, each a list of names. This book has a single section read by a
    // single person.
    QCOMPARE(book.sectionReaders, QList<QStringList>{QStringList{"Tux"}});

    // A second book from the same server and api, so nothing of the first answer may linger in
    // this one.
    const auto lysis = syncWait(api->searchAudiobooks(0, QStringLiteral("lysis")), 10s);
    QCOMPARE(lysis.size(), 1);
    QCOMPARE(*lysis.first()->description,
             QStringLiteral("Lysis (Λύσις) discusses friendship and love between the "
                            "good and bad. (Summary by Geoffrey Edwards)"));
    QCOMPARE(*lysis.first()->archiveIdentifier, QStringLiteral("lysis_1402_librivox"));
}

// The descriptions are long, so each row gives only how the cleaned text begins and ends. The
// places chosen are those where leftover tags or spaces would show.
void LibrivoxApiTest::realNamesAndDescriptions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("descriptionStart");
    QTest::addColumn<QString>("descriptionEnd");
    QTest::newRow("Lazarillo: two last names only")
        << "audiobooks-es-lazarillo-3579.json"
        << "Anónimo, Anonymous"
        << "La vida de Lazarillo de Tormes y de sus fortunas"
        << "ideología moralizante y pesimista. (Resumen de Wikipedia)";
    // Two breaks in a row leave an empty line between the paragraphs. This differs from a
    // paragraph end met by a paragraph start, which gives one line break in the mapping table.
    QTest::newRow("Cuentos: breaks between paragraphs")
        << "audiobooks-es-cuentos-andersen-10304.json"
        << "Hans Christian Andersen"
        << "La edición popular que en 1881"
        << "y como hemos dicho,\n\nIlustradas principalmente por Pedersen. Summary by C. S. de Tejada.";
    QTest::newRow("Capitán Veneno: compound names") << "audiobooks-es-capitan-veneno-3924.json"
                                                    << "Pedro Antonio de Alarcón y Ariza"
                                                    << "El día 26 de marzo de 1848"
                                                    << "Pero las cosas se complican todavía más...";
    QTest::newRow("Peter Pan: two full names") << "audiobooks-dob-null-6693.json"
                                               << "J. M. Barrie, Daniel O'Connor"
                                               << "THE STORY OF PETER PAN"
                                               << "(Summary from the fly leaf and Phil Chenevert)";
    QTest::newRow("Lysis: a trailing paragraph tag") << "audiobooks-en-lysis-8603.json"
                                                     << "Plato (Πλάτων)"
                                                     << "Lysis (Λύσις) discusses"
                                                     << "(Summary by Geoffrey Edwards)";
}

// The recorded book, served in today's form of the answer ("books" a list), through the client.
void LibrivoxApiTest::realNamesAndDescriptions()
{
    QFETCH(QString, file);
    QFETCH(QString, author);
    QFETCH(QString, descriptionStart);
    QFETCH(QString, descriptionEnd);
    const Json recorded = Json::parse(fixture(file).toStdString()).at("books");
    // Some recordings have "books" as an object keyed by number, which the client refuses. Its
    // first value is then wrapped in a list, so that the names and the text can still be tested.
    const Json books = recorded.is_array() ? recorded : Json::array({recorded.begin().value()});
    server->fallback([body = QByteArray::fromStdString(Json{{"books", books}}.dump())](const TestRequest&) {
        return TestResponse::json(body);
    });

    const QList<AudiobookPtr> found = syncWait(api->searchAudiobooks(0, QStringLiteral("x")), 10s);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->author, std::optional<QString>(author));
    const QString description = *found.first()->description;
    QVERIFY2(description.startsWith(descriptionStart), qPrintable(description));
    QVERIFY2(description.endsWith(descriptionEnd), qPrintable(description));
    // The start and the end say nothing about the middle, so the whole text is searched for a
    // remaining tag or undecoded entity.
    for (const char* markup : {"<", "&amp;", "&nbsp;"})
        QVERIFY2(!description.contains(QLatin1String(markup)), qPrintable(description));
}

void LibrivoxApiTest::realSections()
{
    // The sections recorded inside two book answers, served as chapter lists.
    const auto sectionsOf = [](const char* name) {
        const Json answer = Json::parse(fixture(QString::fromLatin1(name)).toStdString());
        const Json& book = answer.at("books").begin().value();
        return QByteArray::fromStdString(Json{{"sections", book.at("sections")}}.dump());
    };
    server->route("/api/feed/audiotracks", [&](const TestRequest& request) {
        // One route serves both books, so the id at the start of the query decides which recording
        // is sent.
        return TestResponse::json(sectionsOf(request.query.startsWith("project_id=10304")
                                                 ? "audiobooks-es-cuentos-andersen-10304.json"
                                                 : "audiobooks-es-lazarillo-3579.json"));
    });

    // Fourteen sections arrive. The first and the last are checked in detail, which would reveal a
    // shifted or reversed list, and the reader is checked on all of them.
    const ChapterList cuentos = syncWait(api->getChapters(QStringLiteral("10304")), 10s);
    QCOMPARE(cuentos.size(), 14);
    QCOMPARE(cuentos[0].id, QStringLiteral("352837"));
    QCOMPARE(cuentos[0].title, QStringLiteral("01- Buen Humor"));
    QCOMPARE(
        cuentos[0].audioUrl,
        QStringLiteral("https://librivox.org/uploads/maryannspiegel/cuentosescogidos_01_andersen_128kb.mp3"));
    QCOMPARE(*cuentos[0].durationSecs, 617);
    QCOMPARE(*cuentos[0].sectionNumber, 1);
    QCOMPARE(cuentos[13].title, QStringLiteral("14- Notas"));
    QCOMPARE(*cuentos[13].sectionNumber, 14);
    for (const Chapter& chapter : cuentos)
        QCOMPARE(chapter.readers, QStringList{QStringLiteral("Victor Villarraza")});

    // Every section of this old recording has an empty listen_url.
    QCOMPARE(syncWait(api->getChapters(QStringLiteral("3579")), 10s).size(), 0);
}

void LibrivoxApiTest::sectionReaders_data()
{
    QTest::addColumn<QByteArray>("readers"); // the section's "readers" member; empty: no member
    QTest::addColumn<QStringList>("expected");
    // The recorded sections' own reader entries.
    const auto recorded = [](const char* name, int section) {
        const Json answer = Json::parse(fixture(QString::fromLatin1(name)).toStdString());
        const Json& books = answer.at("books");
        const Json& book = books.is_array() ? books.at(0) : books.begin().value();
        return QByteArray::fromStdString(book.at("sections").at(section).at("readers").dump());
    };
    QTest::newRow("one reader, Critón")
        << recorded("audiobooks-es-criton-10515.json", 0) << QStringList{"Tux"};
    QTest::newRow("one reader, Peter Pan")
        << recorded("audiobooks-dob-null-6693.json", 5) << QStringList{"Phil Chenevert"};
    // The recordings name one reader a section; a section read by two lists both entries.
    const QByteArray tux = recorded("audiobooks-es-lazarillo-3579.json", 2);
    const QByteArray victor = recorded("audiobooks-es-cuentos-andersen-10304.json", 13);
    QTest::newRow("several readers") << tux.chopped(1) + "," + victor.mid(1)
                                     << QStringList{"Tux", "Victor Villarraza"};
    // A name that comes up again is listed once.
    QTest::newRow("the same reader twice") << tux.chopped(1) + "," + tux.mid(1) << QStringList{"Tux"};
    QTest::newRow("none listed") << QByteArray("[]") << QStringList();
    QTest::newRow("null") << QByteArray("null") << QStringList();
    QTest::newRow("no member") << QByteArray() << QStringList();
    // Names are trimmed before they are judged, so one made of a space and a tab is as blank as an
    // empty one and is left out.
    QTest::newRow("names blank, null or missing, others trimmed")
        << QByteArray(R"([{"reader_id":"1","display_name":""},{"display_name":null},{"reader_id":"2"},)"
                      R"({"display_name":"  arturo "},{"display_name":" \t"}])")
        << QStringList{"arturo"};
    // Who reads a section is a note on it: a list of another shape names nobody and costs nothing.
    QTest::newRow("an object of readers")
        << QByteArray(R"({"3946":{"display_name":"Tux"}})") << QStringList();
    QTest::newRow("a text") << QByteArray(R"("Tux")") << QStringList();
    // Only the last entry has the expected shape. The wrong ones before it are skipped one by one
    // and do not spoil the list.
    QTest::newRow("entries of other shapes")
        << QByteArray(R"(["Tux",{"display_name":3946},{"display_name":["Tux"]},{"display_name":"Tux"}])")
        << QStringList{"Tux"};
}

// Who reads each section, through the chapter list as the client reads it, off the UI thread.
void LibrivoxApiTest::sectionReaders()
{
    QFETCH(QByteArray, readers);
    QFETCH(QStringList, expected);
    // An empty `readers` leaves the member out altogether, which is not the same input as an empty
    // list or a null. The closing brace is added last in either case.
    const QByteArray section = R"({"id":"359213","listen_url":"https://x/1.mp3")" +
                               (readers.isEmpty() ? QByteArray() : ",\"readers\":" + readers) + "}";
    server->fallback([body = R"({"sections":[)" + section + "]}"](const TestRequest&) {
        return TestResponse::json(body);
    });
    const ChapterList chapters = syncWait(api->getChapters(QStringLiteral("10515")), 10s);
    // The section itself must be kept in every row, however odd its list of readers is.
    QCOMPARE(chapters.size(), 1);
    QCOMPARE(chapters[0].readers, expected);
}

// A listing's books carry who reads each section; sections of an odd shape name nobody and never
// cost the listing its book.
void LibrivoxApiTest::listedBooksNameTheirSectionsReaders()
{
    const Json recorded = Json::parse(fixture("audiobooks-dob-null-6693.json").toStdString()).at("books");
    Json book = recorded.is_array() ? recorded.at(0) : recorded.begin().value();
    // Copied from the recording before the changes below, so the expected name is the recorded one
    // and is not repeated in the test.
    const Json reader = book.at("sections").at(0).at("readers").at(0);
    // A reference into `book`, so the edits below change the book that is sent.
    Json& sections = book["sections"];
    // Four sections are damaged in four ways: readers that are a text, a name that is a number, a
    // section that is no object, and no readers at all. Sections 0 and 5 stay as recorded.
    sections.at(1)["readers"] = "Phil Chenevert";
    sections.at(2)["readers"] = Json::array({Json{{"display_name", 5717}}});
    sections.at(3) = "section";
    sections.at(4).erase("readers");
    server->fallback([body = QByteArray::fromStdString(Json{{"books", Json::array({book})}}.dump())](
                         const TestRequest&) { return TestResponse::json(body); });
    const QList<AudiobookPtr> found = syncWait(api->searchAudiobooks(0, QStringLiteral("peter")), 10s);
    QCOMPARE(found.size(), 1);
    const QString phil = QString::fromStdString(reader.at("display_name").get<std::string>());
    // The damaged sections keep an empty entry in their place. Without those gaps the name from
    // section 5 would move up to position 1 and be credited to the wrong section.
    QCOMPARE(found.first()->sectionReaders, (QList<QStringList>{{phil}, {}, {}, {}, {}, {phil}}));

    // A listing whose sections name nobody keeps no list at all.
    server->fallback(
        [](const TestRequest&) { return TestResponse::json(R"({"books":[{"id":"1","sections":[{}]}]})"); });
    // One section without readers could give a list holding one empty entry. The list must be
    // empty instead, so that its emptiness alone says that no reader is known.
    QVERIFY(syncWait(api->searchAudiobooks(0, QStringLiteral("x")), 10s).first()->sectionReaders.isEmpty());
}

void LibrivoxApiTest::transportFailuresReachTheCaller()
{
    // The port is taken from the system and released again, which leaves an address where the
    // connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    // Shares the test's HTTP client and differs from `api` in its address.
    LibrivoxApi offline(http, unreachable);
    // Worded for the catalogue, with the refused address kept for the log.
    for (std::optional<Failure> failure :
         {failureOf(offline.searchAudiobooks(0)), failureOf(offline.getRecent()),
          failureOf(offline.getChapters(QStringLiteral("1")))}) {
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Failure::Kind::NoConnection);
        QCOMPARE(failure->message(),
                 QStringLiteral("No se pudo conectar con el catálogo. Comprueba tu conexión."));
        // The authority is the host together with the port, so the detail tells which server could
        // not be reached.
        QVERIFY2(failure->detail().contains(unreachable.authority()), qPrintable(failure->detail()));
    }
}

// Supplies `main` with a QCoreApplication, whose event loop the network calls need, and asks for
// no display.
QTEST_GUILESS_MAIN(LibrivoxApiTest)
#include "test_librivox_api.moc"
