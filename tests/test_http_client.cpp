// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "failure_of.h"
#include "records/failure.h"
#include "services/http_client.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Answers every request with a 200 whose body goes out one byte per tick, and stops sending after
// `sendBytes` bytes (the rest of the declared length never comes).
class TrickleServer : public QObject {
public:
    // A `sendBytes` below the body's size makes an answer that stalls, and one at or above it lets
    // the whole body out, after which the connection is closed. Both kinds declare the full length
    // in their headers.
    TrickleServer(QByteArray body, int tickMs, qsizetype sendBytes)
        : m_body(std::move(body))
        , m_tickMs(tickMs)
        , m_sendBytes(sendBytes)
    {
        // Port 0 asks the system for a free port, so a test never depends on a fixed one being
        // unused. `url()` reads the chosen port back and is therefore useful only once this call
        // has been made.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left. With the socket as context object, its handler goes when the socket
            // does.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { start(socket); });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(m_server.serverPort())); }

private:
    // Runs once per connection and takes the first bytes that arrive as the whole request, which
    // holds for the short requests without a body made here.
    void start(QTcpSocket* socket)
    {
        socket->readAll();
        // Further request bytes on this socket must not start a second answer with a second timer,
        // so the handler is removed after its first call.
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // The length declared is that of the whole body even when fewer bytes will follow. A
        // client that got 3 of 11 bytes thus knows that more is due and has to wait, instead of
        // taking the 3 as a complete answer.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
        // The timer is a child of the socket and stops with it. The counter outlives this function
        // because the lambda holds a share of it.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            // Tested before writing: with a limit of 3, the first three ticks send a byte each and
            // the fourth stops the timer. The socket is left open and silent, which is what an
            // inactivity timeout has to notice.
            if (*sent >= m_sendBytes) {
                timer->stop();
                return;
            }
            socket->write(m_body.mid((*sent)++, 1));
            // Reached when the last byte has been handed over. `disconnectFromHost` still sends
            // what is waiting in the socket's buffer before it closes.
            if (*sent == m_body.size())
                socket->disconnectFromHost();
        });
        timer->start(m_tickMs);
    }

    // Owns the sockets it hands out, so they and their timers are destroyed along with this
    // object.
    QTcpServer m_server;
    QByteArray m_body;
    int m_tickMs;
    qsizetype m_sendBytes;
};

// Answers every request, whatever its address, with a reply that has finished before anyone waits for
// it and signals its body afterwards, as local and cached answers do.
class FinishedRepliesNetwork : public QNetworkAccessManager {
public:
    // Watches the replies without owning them: a QPointer turns null once its reply is deleted,
    // which is how the test learns that nobody has kept one.
    QList<QPointer<QNetworkReply>> replies;

protected:
    // Qt calls this for each request made through the manager, so replacing the address here
    // reaches the client's own code without changing it.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkRequest local(request);
        // The client has already accepted the https address it was given by the time the address
        // is swapped for an inline one. The 64 KiB of content make a wrongly taken body show up as
        // a sink that is not empty.
        local.setUrl(QUrl(QStringLiteral("data:audio/mpeg;base64,") +
                          QString::fromLatin1(QByteArray(64 * 1024, 'a').toBase64())));
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, local, data);
        replies.append(reply);
        return reply;
    }
};

} // namespace

// Lets a TestResponse travel inside a QVariant, which `addColumn` and QFETCH need for a column of
// this type.
Q_DECLARE_METATYPE(TestResponse)

// Test bodies are defined below the class: moc misreads raw strings inside a class body.
class HttpClientTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager network;

private slots:
    // Qt Test finds the slots by name: one ending in `_data` fills the table first, and its
    // namesake then runs once for each row.
    void formAndUriEncoding_data();
    void formAndUriEncoding();
    void queryKeepsOrderAndRepeats();
    void encodedUrlsGoOutByteForByte_data();
    void encodedUrlsGoOutByteForByte();
    void everyStatusIsReturned_data();
    void everyStatusIsReturned();
    void redirectsAreFollowed();
    void decodingByCharset_data();
    void decodingByCharset();
    void jsonTopLevelMustBeAnObject_data();
    void jsonTopLevelMustBeAnObject();
    void contentRangeIsReadStrictly_data();
    void contentRangeIsReadStrictly();
    void transportFailures();
    void inactivityTimeout();
    void answerDeadlineAndSizeLimit_data();
    void answerDeadlineAndSizeLimit();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void redirectsAwayFromTheWebAreRefused_data();
    void redirectsAwayFromTheWebAreRefused();
    void untrustedCertificateIsRefused();
    void replyFinishedBeforeItIsAwaitedOutlivesNoFrame();
};

// The two encoders differ in the space, which is a plus sign in a form and %20 in a URI component,
// and in the marks ! * ' ( ), which a form escapes and a URI component leaves alone. The rows fix
// both sides of that difference.
void HttpClientTest::formAndUriEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("space and ampersand") << "Action & Adventure" << QByteArray("Action+%26+Adventure")
                                         << QByteArray("Action%20%26%20Adventure");
    QTest::newRow("apostrophe") << "Children's Fiction" << QByteArray("Children%27s+Fiction")
                                << QByteArray("Children's%20Fiction");
    QTest::newRow("brackets") << "fl[]" << QByteArray("fl%5B%5D") << QByteArray("fl%5B%5D");
    QTest::newRow("unreserved") << "aZ09-._~" << QByteArray("aZ09-._~") << QByteArray("aZ09-._~");
    QTest::newRow("URI marks") << "!*'()" << QByteArray("%21%2A%27%28%29") << QByteArray("!*'()");
    QTest::newRow("delimiters") << "+/?#%=:^\"" << QByteArray("%2B%2F%3F%23%25%3D%3A%5E%22")
                                << QByteArray("%2B%2F%3F%23%25%3D%3A%5E%22");
    // Escaping works on UTF-8 bytes, not on characters: Ñ becomes the two bytes C3 91, and the
    // emoji, two UTF-16 units in a QString, must come out as one sequence of four bytes.
    QTest::newRow("UTF-8") << "Ñandú 😀" << QByteArray("%C3%91and%C3%BA+%F0%9F%98%80")
                           << QByteArray("%C3%91and%C3%BA%20%F0%9F%98%80");
    QTest::newRow("control characters") << "a\tb\n" << QByteArray("a%09b%0A") << QByteArray("a%09b%0A");
    QTest::newRow("empty") << "" << QByteArray() << QByteArray();
}

void HttpClientTest::formAndUriEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, uri);
    QCOMPARE(http::formEncode(text), form);
    QCOMPARE(http::uriComponent(text), uri);
}

// Keys are encoded like values, so `fl[]` turns into fl%5B%5D. A repeated key must stay repeated
// and in its place, which rules out gathering the items in a map, and an empty value keeps its
// equals sign.
void HttpClientTest::queryKeepsOrderAndRepeats()
{
    const QueryItems items{
        {"q", "a b"}, {"fl[]", "identifier"}, {"fl[]", "title"}, {"empty", ""}, {"sort[]", "downloads desc"}};
    QCOMPARE(http::query(items),
             QByteArray("q=a+b&fl%5B%5D=identifier&fl%5B%5D=title&empty=&sort%5B%5D=downloads+desc"));
    // No items give no text at all, not even a question mark.
    QCOMPARE(http::query({}), QByteArray());
}

// Targets that a URL class might decode, escape again or otherwise tidy on the way. %25 is the
// sharpest case: decoded to a bare percent sign, it would no longer be a valid escape.
void HttpClientTest::encodedUrlsGoOutByteForByte_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("escaped caret") << QByteArray("/api/feed/audiobooks/title/%5Eall?format=json&offset=0");
    QTest::newRow("escaped space and ampersand")
        << QByteArray("/api/feed/audiobooks/genre/Action%20%26%20Adventure");
    QTest::newRow("apostrophe and marks") << QByteArray("/genre/Children's%20Fiction/(a)!*~");
    QTest::newRow("form query") << QByteArray(
        "/advancedsearch.php?q=a%3Ab+AND+%28c%29&fl%5B%5D=x&sort%5B%5D=downloads+desc");
    QTest::newRow("sub-delimiters in a path") << QByteArray("/download/item/a+b,c;d=e@f:g!$&'.mp3");
    QTest::newRow("escaped UTF-8 and percent") << QByteArray("/download/it%20em/Cap%C3%ADtulo%25.mp3");
}

void HttpClientTest::encodedUrlsGoOutByteForByte()
{
    QFETCH(QByteArray, target);
    TestHttpServer server;
    HttpClient client(network);
    // The target is joined to the base as raw bytes, because building the URL from its parts would
    // encode the very characters under test.
    const QUrl url = http::encodedUrl(server.baseUrl().toEncoded() + target);
    QVERIFY(url.isValid());
    // No route is set and the answer is dropped: what counts is the request line that the server
    // recorded.
    syncWait(client.get(url), 10s);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().target, target);
}

void HttpClientTest::everyStatusIsReturned_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("200") << 200;
    QTest::newRow("201") << 201;
    QTest::newRow("203") << 203;
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

// Whether a status counts as success is each caller's decision: the client hands every one back.
void HttpClientTest::everyStatusIsReturned()
{
    QFETCH(int, status);
    TestHttpServer server;
    TestResponse response = TestResponse::json(R"({"error":"x"})", status);
    // The charset parameter has to come back with the type, since `http::decodeBody` chooses the
    // decoding from this same text.
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    server.route("/item", response);
    HttpClient client(network);
    // A 404 or a 503 must arrive here as an answer. Were it thrown as a Failure, the row would end
    // before its comparisons.
    const HttpResponse answer = syncWait(client.get(server.baseUrl().resolved(QUrl("/item"))), 10s);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, QByteArray(R"({"error":"x"})"));
    QCOMPARE(answer.contentType, QByteArray("application/json; charset=utf-8"));
}

void HttpClientTest::redirectsAreFollowed()
{
    TestHttpServer server;
    server.route("/old", TestResponse::redirect("/new"));
    server.route("/new", TestResponse::json("{}"));
    HttpClient client(network);
    const HttpResponse answer = syncWait(client.get(server.baseUrl().resolved(QUrl("/old"))), 10s);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, QByteArray("{}"));
    // One request for each hop: the new address was really asked for.
    QCOMPARE(server.requests().size(), 2);
    // Every request, the redirected one too, says it is Quillora.
    for (const TestRequest& request : server.requests())
        QCOMPARE(request.header("user-agent"), QByteArray("Quillora/" QUILLORA_VERSION));
}

// A declared charset decides first. Without one, a JSON type means UTF-8 and anything else
// Latin-1. Bytes that do not fit the chosen charset are a failure and are not replaced by a
// substitute character.
void HttpClientTest::decodingByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // null: decoding fails
    // A hexadecimal escape in a C++ literal takes in all the hexadecimal digits that follow. The o
    // after \xb1 is not one, so the escape ends there; a following letter from a to f would need
    // the literal to be split.
    QTest::newRow("JSON without charset is UTF-8")
        << QByteArray("application/json") << QByteArray("ni\xc3\xb1o") << "niño";
    QTest::newRow("JSON type in any case")
        << QByteArray("Application/JSON") << QByteArray("ni\xc3\xb1o") << "niño";
    QTest::newRow("declared UTF-8") << QByteArray("text/plain; charset=UTF-8") << QByteArray("ni\xc3\xb1o")
                                    << "niño";
    QTest::newRow("quoted charset") << QByteArray("application/json;charset=\"utf-8\"")
                                    << QByteArray("ni\xc3\xb1o") << "niño";
    QTest::newRow("declared Latin-1 over JSON")
        << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("ni\xf1o") << "niño";
    QTest::newRow("other type without charset is Latin-1")
        << QByteArray("text/plain") << QByteArray("ni\xf1o") << "niño";
    // C3 and B1 are one ñ in UTF-8 but two characters in Latin-1, and the expected text spells
    // those two in UTF-8 as C3 83 and C2 B1.
    QTest::newRow("UTF-8 bytes read as Latin-1")
        << QByteArray("text/html") << QByteArray("ni\xc3\xb1o") << QString::fromUtf8("ni\xc3\x83\xc2\xb1o");
    QTest::newRow("no type at all is Latin-1") << QByteArray() << QByteArray("ni\xf1o") << "niño";
    // F1 opens a sequence of four bytes in UTF-8, and the o after it cannot continue one.
    QTest::newRow("invalid UTF-8") << QByteArray("application/json") << QByteArray("ni\xf1o") << QString();
    QTest::newRow("truncated UTF-8 sequence")
        << QByteArray("application/json; charset=utf-8") << QByteArray("ni\xc3") << QString();
    QTest::newRow("unknown charset") << QByteArray("application/json; charset=x-nonsense") << QByteArray("a")
                                     << QString();
}

// A null expected text means that decoding must throw, so each branch first checks that it is the
// one the row wanted. The test has to be for null and not for empty, as an empty text could be a
// proper result.
void HttpClientTest::decodingByCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    const HttpResponse response{200, body, contentType};
    try {
        const QString decoded = http::decodeBody(response);
        QVERIFY2(!text.isNull(), qPrintable("decoded as " + decoded));
        QCOMPARE(decoded, text);
    } catch (const Failure& failure) {
        QVERIFY2(text.isNull(), qPrintable(failure.detail()));
        QCOMPARE(failure.kind(), Failure::Kind::MalformedAnswer);
    }
}

// Two refusals are kept apart: text that is not JSON, and JSON whose top level is something other
// than an object. A body of `null` belongs to the second group and an empty body to the first.
void HttpClientTest::jsonTopLevelMustBeAnObject_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail"); // of the failure; empty: parsed
    const QString notJson = "la respuesta no es JSON válido";
    const QString notObject = "la respuesta JSON no es un objeto";
    QTest::newRow("object") << QByteArray(R"( {"a":[1,2.5,"é"]} )") << "";
    QTest::newRow("array") << QByteArray("[]") << notObject;
    QTest::newRow("string") << QByteArray(R"("x")") << notObject;
    QTest::newRow("number") << QByteArray("42") << notObject;
    QTest::newRow("null") << QByteArray("null") << notObject;
    QTest::newRow("empty") << QByteArray() << notJson;
    QTest::newRow("HTML") << QByteArray("<html><body>502</body></html>") << notJson;
    QTest::newRow("trailing garbage") << QByteArray("{} x") << notJson;
    QTest::newRow("two objects") << QByteArray("{}{}") << notJson;
    QTest::newRow("unterminated") << QByteArray(R"({"a":)") << notJson;
    // Refused by depth before parsing, so a hostile answer cannot exhaust the stack.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << QString("JSON anidado a más de 128 niveles");
}

void HttpClientTest::jsonTopLevelMustBeAnObject()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);
    try {
        const nlohmann::json parsed = http::parseJsonObject(HttpResponse{200, body, "application/json"});
        QVERIFY2(detail.isEmpty(), "parsed");
        // Reads the é back out of the array, so the row also shows that the body was decoded
        // before it was parsed.
        QCOMPARE(parsed.at("a").at(2).get<std::string>(), std::string("é"));
    } catch (const Failure& thrown) {
        QCOMPARE(thrown.kind(), Failure::Kind::MalformedAnswer);
        QCOMPARE(thrown.detail(), detail);
    }
}

// The -1 has two meanings: in `first` it marks a header that must be refused, and in `length` a
// total that the server did not give.
void HttpClientTest::contentRangeIsReadStrictly_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("first"); // -1: refused
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("length");
    QTest::newRow("whole form") << QByteArray("bytes 100-199/200") << 100LL << 199LL << 200LL;
    QTest::newRow("unknown length") << QByteArray("bytes 5-9/*") << 5LL << 9LL << -1LL;
    QTest::newRow("spaces around") << QByteArray("  bytes  0-0/1 ") << 0LL << 0LL << 1LL;
    // The last position is inclusive, so 5-10 does not fit a length of 10, whose last byte is
    // number 9. The final entry has 20 digits, beyond the 19 of the largest qint64, and must be
    // refused instead of wrapping to some other number.
    const QList<QByteArray> refused{"",
                                    "bytes 5",
                                    "bytes 5-9",
                                    "bytes 5-/10",
                                    "bytes -5/10",
                                    "bytes 9-5/10",
                                    "bytes 5-10/10",
                                    "bytes */10",
                                    "bytes +5-9/10",
                                    "bytes 5-9/1x",
                                    "bytes 5 - 9/10",
                                    "items 0-1/2",
                                    "bytes 99999999999999999999-99999999999999999999/*"};
    for (const QByteArray& header : refused)
        QTest::addRow("refused '%s'", header.constData()) << header << -1LL << 0LL << 0LL;
}

void HttpClientTest::contentRangeIsReadStrictly()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, length);
    const std::optional<http::ContentRange> range = http::parseContentRange(header);
    // For a refused header the comparison ends here; the zeros in its other two columns are never
    // looked at.
    QCOMPARE(range.has_value(), first >= 0);
    if (range) {
        QCOMPARE(range->first, first);
        QCOMPARE(range->last, last);
        QCOMPARE(range->length, length);
    }
}

void HttpClientTest::transportFailures()
{
    HttpClient client(network);

    // Listening and then closing yields a port that nobody answers on. The number has to be read
    // before the close, since a closed server reports 0.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();
    const std::optional<Failure> refusal = failureOf(client.get(refused));
    QVERIFY(refusal);
    QCOMPARE(refusal->kind(), Failure::Kind::NoConnection);
    QVERIFY2(refusal->detail().endsWith("(" + refused.toString() + ")"), qPrintable(refusal->detail()));

    // The connection closes before the declared body length has arrived.
    TestHttpServer server;
    TestResponse cut = TestResponse::json(R"({"books":[{"id":"1"}]})");
    cut.cutAfter = 5;
    server.route("/cut", cut);
    const std::optional<Failure> cutOff = failureOf(client.get(server.baseUrl().resolved(QUrl("/cut"))));
    QVERIFY(cutOff);
    // A body cut short counts as a lost connection, not as a malformed answer, and the partial
    // bytes are not handed to the caller.
    QCOMPARE(cutOff->kind(), Failure::Kind::NoConnection);
}

// The limit is on silence, not on total time. A client that started its clock once and never
// restarted it would pass the first two parts and fail the third.
void HttpClientTest::inactivityTimeout()
{
    HttpClient client(network, 300ms);
    QCOMPARE(client.inactivityTimeout(), 300ms);

    // No answer at all.
    TestHttpServer server;
    TestResponse hang;
    hang.hang = true;
    server.route("/hang", hang);
    const std::optional<Failure> silence = failureOf(client.get(server.baseUrl().resolved(QUrl("/hang"))));
    QVERIFY(silence);
    QCOMPARE(silence->kind(), Failure::Kind::Timeout);

    // The headers and part of the body, then silence.
    TrickleServer stalls("{\"a\":12345}", 20, 3);
    const std::optional<Failure> stall = failureOf(client.get(stalls.url()));
    QVERIFY(stall);
    QCOMPARE(stall->kind(), Failure::Kind::Timeout);

    // A slow answer that keeps sending is not cut, however long it takes in all.
    TrickleServer slow("{\"a\":12345}", 100, 100);
    const HttpResponse answer = syncWait(client.get(slow.url()), 10s);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, QByteArray("{\"a\":12345}"));
}

void HttpClientTest::answerDeadlineAndSizeLimit_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<Failure::Kind>("kind"); // Other: the answer arrives whole

    // The padding is white space, which JSON allows before a value. The body is 602 bytes long, so
    // at 20 ms a byte it would need about 12 s.
    const QByteArray body = QByteArray(600, ' ') + "{}";
    TestResponse drip = TestResponse::json(body);
    drip.dripMs = 20; // a byte well inside the inactivity timeout, the whole body well past the deadline
    TestResponse declaredTooLarge = TestResponse::json(QByteArray(5000, ' ') + "{}");
    TestResponse undeclaredTooLarge = declaredTooLarge;
    // Without a declared length the client cannot refuse from the headers and has to count the
    // bytes as they come.
    undeclaredTooLarge.sendLength = false;
    // 998 spaces and two braces make exactly 1000 bytes, which shows that the limit itself is
    // still allowed.
    TestResponse atTheLimit = TestResponse::json(QByteArray(998, ' ') + "{}");
    atTheLimit.sendLength = false;

    QTest::newRow("a drip past the deadline") << drip << Failure::Kind::Timeout;
    QTest::newRow("declared past the size limit") << declaredTooLarge << Failure::Kind::MalformedAnswer;
    QTest::newRow("sent past the size limit, undeclared")
        << undeclaredTooLarge << Failure::Kind::MalformedAnswer;
    QTest::newRow("exactly the size limit") << atTheLimit << Failure::Kind::Other;
}

// A server that keeps sending, slowly or without end, is cut by the deadline or the size limit.
void HttpClientTest::answerDeadlineAndSizeLimit()
{
    QFETCH(TestResponse, response);
    QFETCH(Failure::Kind, kind);
    TestHttpServer server;
    server.route("/x", response);
    // The silence limit of 5 s is longer than the deadline of 2 s and the drip never pauses that
    // long, so a Timeout here can come only from the deadline.
    HttpClient client(network, 5s, AnswerBounds{2s, 1000});
    QCOMPARE(client.answerBounds().sizeLimit, 1000);
    const QUrl url = server.baseUrl().resolved(QUrl("/x"));
    if (kind == Failure::Kind::Other) {
        QCOMPARE(syncWait(client.get(url), 30s).body.size(), 1000);
        return;
    }
    // The wait of 30 s lies far beyond the client's own limits, so that the client gives up first.
    const std::optional<Failure> failure = failureOf(client.get(url), 30s);
    QVERIFY(failure);
    QCOMPARE(failure->kind(), kind);
    QVERIFY2(failure->detail().contains(url.toString()), qPrintable(failure->detail()));
}

void HttpClientTest::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("inline data") << "data:text/plain,hola";
    QTest::newRow("resource") << "qrc:/qt-project.org/qmldir";
    QTest::newRow("bare path") << "/etc/passwd";
    QTest::newRow("no host") << "http:///x";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
}

// Neither a request nor a download opens what is not a web address, whatever the caller hands over.
void HttpClientTest::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    HttpClient client(network);
    const std::optional<Failure> fetched = failureOf(client.get(QUrl(address)));
    QVERIFY(fetched);
    QCOMPARE(fetched->kind(), Failure::Kind::MalformedAnswer);
    // The buffer stands in for the file a download would fill. It has to be open for writing
    // before it is handed over.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const std::optional<Failure> downloaded = failureOf(client.download(QUrl(address), sink));
    QVERIFY(downloaded);
    QCOMPARE(downloaded->kind(), Failure::Kind::MalformedAnswer);
    QCOMPARE(sink.size(), 0);
}

// The data address decodes to an empty JSON object. Had the client followed it, there would be a
// well-formed answer and no failure to find.
void HttpClientTest::redirectsAwayFromTheWebAreRefused_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("local file") << QByteArray("file:///etc/hostname");
    QTest::newRow("inline data") << QByteArray("data:application/json,%7B%7D");
    QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/x");
}

void HttpClientTest::redirectsAwayFromTheWebAreRefused()
{
    QFETCH(QByteArray, location);
    TestHttpServer server;
    server.route("/old", TestResponse::redirect(location));
    HttpClient client(network);
    const QUrl url = server.baseUrl().resolved(QUrl("/old"));
    const std::optional<Failure> fetched = failureOf(client.get(url), 30s);
    QVERIFY(fetched);
    // The kind differs from that of a bad address given by the caller, which is MalformedAnswer:
    // here the first request was proper and the fetch broke down on the way.
    QCOMPARE(fetched->kind(), Failure::Kind::NoConnection);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QVERIFY(failureOf(client.download(url, sink), 30s));
    QCOMPARE(sink.size(), 0);
}

// A server whose certificate nobody vouches for is refused, never talked to, and said so in Spanish.
void HttpClientTest::untrustedCertificateIsRefused()
{
    TestHttpServer server(TestHttpServer::Security::SelfSignedTls);
    server.route("/x", TestResponse::json("{}"));
    const QUrl url = server.baseUrl().resolved(QUrl("/x"));
    HttpClient client(network);
    const std::optional<Failure> fetched = failureOf(client.get(url), 30s);
    QVERIFY(fetched);
    QCOMPARE(fetched->kind(), Failure::Kind::Untrusted);
    QCOMPARE(fetched->message(), QStringLiteral("La conexión segura con el servidor no es de confianza."));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const std::optional<Failure> downloaded = failureOf(client.download(url, sink), 30s);
    QVERIFY(downloaded);
    QCOMPARE(downloaded->kind(), Failure::Kind::Untrusted);
    QCOMPARE(sink.size(), 0);
    // The refusal comes during the TLS handshake, before any HTTP request has been sent, so the
    // server has nothing recorded.
    QVERIFY(server.requests().isEmpty());
}

// A reply that finished before it was awaited signals its body after the download has returned: the
// handler must be gone by then, not write through the ended frame (a use after free under ASan).
void HttpClientTest::replyFinishedBeforeItIsAwaitedOutlivesNoFrame()
{
    // Declared before the client, which uses it, and therefore destroyed after it.
    FinishedRepliesNetwork finished;
    HttpClient client(finished);
    // Each round ends its sink while its reply may still have signals queued. The event loop of
    // the next round can then deliver them, so several rounds give a leftover handler the chance
    // to show itself.
    for (int i = 0; i < 3; ++i) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const int status = syncWait(client.download(QUrl("https://example.invalid/a.mp3"), sink), 30s);
        // Not an HTTP answer: nothing is taken as the body.
        QCOMPARE(status, 0);
        QCOMPARE(sink.size(), 0);
    }
    QCOMPARE(finished.replies.size(), 3);
    // The replies deliver what they still had queued and are deleted.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(finished.replies.begin(), finished.replies.end(),
                                         [](const QPointer<QNetworkReply>& reply) { return reply.isNull(); }),
                             30000);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "test_http_client.moc"
