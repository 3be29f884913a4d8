#include "failure_of.h"
#include "records/failure.h"
#include "services/http_client.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QNetworkAccessManager>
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
    TrickleServer(QByteArray body, int tickMs, qsizetype sendBytes)
        : m_body(std::move(body))
        , m_tickMs(tickMs)
        , m_sendBytes(sendBytes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { start(socket); });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(m_server.serverPort())); }

private:
    void start(QTcpSocket* socket)
    {
        socket->readAll();
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            if (*sent >= m_sendBytes) {
                timer->stop();
                return;
            }
            socket->write(m_body.mid((*sent)++, 1));
            if (*sent == m_body.size())
                socket->disconnectFromHost();
        });
        timer->start(m_tickMs);
    }

    QTcpServer m_server;
    QByteArray m_body;
    int m_tickMs;
    qsizetype m_sendBytes;
};

} // namespace

// Test bodies are defined below the class: moc misreads raw strings inside a class body.
class HttpClientTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager network;

private slots:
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
};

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

void HttpClientTest::queryKeepsOrderAndRepeats()
{
    const QueryItems items{
        {"q", "a b"}, {"fl[]", "identifier"}, {"fl[]", "title"}, {"empty", ""}, {"sort[]", "downloads desc"}};
    QCOMPARE(http::query(items),
             QByteArray("q=a+b&fl%5B%5D=identifier&fl%5B%5D=title&empty=&sort%5B%5D=downloads+desc"));
    QCOMPARE(http::query({}), QByteArray());
}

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
    const QUrl url = http::encodedUrl(server.baseUrl().toEncoded() + target);
    QVERIFY(url.isValid());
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
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    server.route("/item", response);
    HttpClient client(network);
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
    QCOMPARE(server.requests().size(), 2);
    // Every request, the redirected one too, says it is Quillora.
    for (const TestRequest& request : server.requests())
        QCOMPARE(request.header("user-agent"), QByteArray("Quillora/" QUILLORA_VERSION));
}

void HttpClientTest::decodingByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // null: decoding fails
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
    QTest::newRow("UTF-8 bytes read as Latin-1")
        << QByteArray("text/html") << QByteArray("ni\xc3\xb1o") << QString::fromUtf8("ni\xc3\x83\xc2\xb1o");
    QTest::newRow("no type at all is Latin-1") << QByteArray() << QByteArray("ni\xf1o") << "niño";
    QTest::newRow("invalid UTF-8") << QByteArray("application/json") << QByteArray("ni\xf1o") << QString();
    QTest::newRow("truncated UTF-8 sequence")
        << QByteArray("application/json; charset=utf-8") << QByteArray("ni\xc3") << QString();
    QTest::newRow("unknown charset") << QByteArray("application/json; charset=x-nonsense") << QByteArray("a")
                                     << QString();
}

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
        QCOMPARE(parsed.at("a").at(2).get<std::string>(), std::string("é"));
    } catch (const Failure& thrown) {
        QCOMPARE(thrown.kind(), Failure::Kind::MalformedAnswer);
        QCOMPARE(thrown.detail(), detail);
    }
}

void HttpClientTest::contentRangeIsReadStrictly_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("first"); // -1: refused
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("length");
    QTest::newRow("whole form") << QByteArray("bytes 100-199/200") << 100LL << 199LL << 200LL;
    QTest::newRow("unknown length") << QByteArray("bytes 5-9/*") << 5LL << 9LL << -1LL;
    QTest::newRow("spaces around") << QByteArray("  bytes  0-0/1 ") << 0LL << 0LL << 1LL;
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
    QCOMPARE(cutOff->kind(), Failure::Kind::NoConnection);
}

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

QTEST_GUILESS_MAIN(HttpClientTest)
#include "test_http_client.moc"
