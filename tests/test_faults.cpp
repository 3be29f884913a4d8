// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Network faults against the loopback server: answers that hang, stall half way, close early, lie
// about their length, carry invalid UTF-8, are huge, or redirect forever. The catalogue must fall back
// to its cache, the catalogue clients must fail with a Failure (never hang, never hand over a partial
// answer), and downloads cut at random points must end, once retried to completion, with every file
// identical to the server's.

#include "app/app_root.h"
#include "app/catalog_notifier.h"
#include "failure_of.h"
#include "records/audiobook.h"
#include "records/failure.h"
#include "services/archive_api.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/librivox_api.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

using namespace std::chrono_literals;

namespace {

constexpr auto inactivityTimeout = 300ms;

// A loopback server that answers every request with the same raw bytes, status line and headers
// included, so an answer can lie about its length. After writing it closes the connection, or keeps
// it open without sending more when `stall` is set.
class RawServer : public QObject {
public:
    RawServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    void answerWith(QByteArray raw, bool stall)
    {
        m_raw = std::move(raw);
        m_stall = stall;
    }
    int requestCount() const { return m_requests; }

private:
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
            head->append(socket->readAll());
            if (!head->contains("\r\n\r\n"))
                return;
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            ++m_requests;
            // "{path}" in the answer stands for the requested path, for answers that redirect to it.
            const QByteArray path = head->split(' ').value(1);
            socket->write(QByteArray(m_raw).replace("{path}", path));
            if (!m_stall)
                socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QByteArray m_raw;
    bool m_stall = false;
    int m_requests = 0;
};

QByteArray answerHead(qsizetype declaredLength, const QByteArray& contentType = "application/json")
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(declaredLength) + "\r\nConnection: close\r\n\r\n";
}

// One valid body that every client reads: a search answer, a metadata answer and a LibriVox answer
// at once, so a fault can be put in front of any request.
QByteArray validBody()
{
    return R"({"response":{"docs":[{"identifier":"fresh_1","title":"Fresco"}]},)"
           R"("files":[{"name":"a.mp3","format":"VBR MP3"}],)"
           R"("books":[{"id":1,"title":"Fresco"}],"sections":[{"id":1,"listen_url":"http://x/1.mp3"}]})";
}

QList<AudiobookPtr> cachedBooks()
{
    QList<AudiobookPtr> books;
    for (int i = 0; i < 3; ++i) {
        Audiobook book;
        book.id = QStringLiteral("cached_%1").arg(i);
        book.title = QStringLiteral("Guardado");
        books << makeAudiobook(std::move(book));
    }
    return books;
}

QStringList idsOf(const QList<AudiobookPtr>& books)
{
    QStringList ids;
    for (const AudiobookPtr& book : books)
        ids << book->id;
    return ids;
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void answerFaults_data();
    void answerFaults();
    void hugeAnswersAreReadWhole();
    void deeplyNestedAnswerFailsCleanly();
    void downloadsCutAtRandomPointsCompleteIdentically();
};

void FaultsTest::answerFaults_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("stall");

    const QByteArray body = validBody();
    const QByteArray half = body.left(body.size() / 2);
    QByteArray badUtf8 = body;
    badUtf8.replace("Fresco", "Fr\xC3\x28sco"); // a lead byte followed by a byte that cannot continue it

    QTest::newRow("no answer at all") << QByteArray() << true;
    QTest::newRow("head, then silence") << answerHead(body.size()) << true;
    QTest::newRow("half the body, then silence") << answerHead(body.size()) + half << true;
    QTest::newRow("closed half way") << answerHead(body.size()) + half << false;
    QTest::newRow("closed right after the head") << answerHead(body.size()) << false;
    QTest::newRow("declared length too long") << answerHead(body.size() + 100) + body << false;
    QTest::newRow("declared length too short") << answerHead(body.size() / 2) + body << false;
    QTest::newRow("invalid UTF-8") << answerHead(badUtf8.size()) + badUtf8 << false;
    QTest::newRow("invalid UTF-8 in a declared charset")
        << answerHead(badUtf8.size(), "application/json; charset=utf-8") + badUtf8 << false;
    QTest::newRow("redirect to itself")
        << QByteArray(
               "HTTP/1.1 302 Found\r\nLocation: {path}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        << false;
    QTest::newRow("garbage instead of HTTP") << QByteArray("\x16\x03\x01 not http at all\r\n\r\n") << false;
}

// Every fault, in front of every catalogue request: the catalogue shows its cache without an error,
// and each client call fails with a Failure in bounded time.
void FaultsTest::answerFaults()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, stall);

    // The same fault first on an answer that would be fine without it, to show the fault is what fails.
    RawServer server;
    server.answerWith(answerHead(validBody().size()) + validBody(), false);
    QTemporaryDir root;
    Config config = Config::underRoot(root.path(), server.baseUrl(), server.baseUrl());
    config.httpInactivityTimeout = inactivityTimeout;
    AppRoot app(config);
    QCOMPARE(idsOf(syncWait(app.archiveApi().searchSpanish(1))), QStringList{"fresh_1"});

    server.answerWith(raw, stall);
    syncWait(app.databaseService().cacheBooks(cachedBooks()));
    CatalogNotifier& catalog = app.catalog();
    syncWait(catalog.loadInitial(), 20s);
    QVERIFY(!catalog.state().isLoading());
    QCOMPARE(idsOf(catalog.state().books()), idsOf(cachedBooks()));
    QVERIFY(!catalog.state().hasError());

    QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.archiveApi().searchSpanish(1), 20s));
    QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.archiveApi().getAudioFiles("item"), 20s));
    QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.archiveApi().getCoverUrl("item"), 20s));
    QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.librivoxApi().searchAudiobooks(0), 20s));
    QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.librivoxApi().getChapters("1"), 20s));
    Audiobook book;
    book.id = QStringLiteral("item");
    book.archiveIdentifier = QStringLiteral("item");
    QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.archiveApi().enrichAudiobook(makeAudiobook(book)), 20s));
}

// Ten megabytes of answer, most of it members the clients ignore, are read and mapped in full.
void FaultsTest::hugeAnswersAreReadWhole()
{
    const QByteArray padding(10 * 1024 * 1024, 'x');
    QByteArrayList docs;
    for (int i = 0; i < 50; ++i)
        docs << R"({"identifier":"big_)" + QByteArray::number(i) + R"(","title":"Grande"})";
    QByteArrayList files;
    for (int i = 0; i < 20000; ++i)
        files << R"({"name":"page_)" + QByteArray::number(i) + R"(.txt","format":"Text"})";
    files << R"({"name":"b.mp3","format":"VBR MP3"})"
          << R"({"name":"a.mp3","format":"VBR MP3"})";

    TestHttpServer server;
    server.route("/advancedsearch.php",
                 TestResponse::json(R"({"padding":")" + padding + R"(","response":{"docs":[)" +
                                    docs.join(',') + "]}}"));
    server.route("/metadata/item",
                 TestResponse::json(R"({"padding":")" + padding + R"(","files":[)" + files.join(',') + "]}"));
    QTemporaryDir root;
    Config config = Config::underRoot(root.path(), server.baseUrl(), server.baseUrl());
    config.httpInactivityTimeout = 5s;
    AppRoot app(config);

    syncWait(app.catalog().loadInitial());
    QCOMPARE(app.catalog().state().books().size(), 50);
    QCOMPARE(app.catalog().state().books().last()->id, QStringLiteral("big_49"));
    const ChapterList chapters = syncWait(app.archiveApi().getAudioFiles("item"));
    QCOMPARE(chapters.size(), 2);
    QCOMPARE(chapters.first().title, QStringLiteral("a"));
}

// Arrays nested a hundred thousand deep wherever a client reads a value: copying such a value or
// writing it as text recurses once per level, so each reader must refuse it before it gets that far.
void FaultsTest::deeplyNestedAnswerFailsCleanly()
{
    const int depth = 100000;
    const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
    TestHttpServer server;
    server.fallback([&](const TestRequest&) {
        return TestResponse::json(R"({"files":)" + nested + R"(,"response":{"docs":[{"identifier":)" +
                                  nested + R"(}]},"books":[{"id":1,"totaltimesecs":)" + nested +
                                  R"(}],"sections":[{"id":1,"listen_url":"http://x/1.mp3","playtime":)" +
                                  nested + "}]}");
    });
    QTemporaryDir root;
    Config config = Config::underRoot(root.path(), server.baseUrl(), server.baseUrl());
    AppRoot app(config);

    for (const std::optional<Failure>& failure : {failureOf(app.archiveApi().getAudioFiles("item"), 60s),
                                                  failureOf(app.archiveApi().searchSpanish(1), 60s),
                                                  failureOf(app.librivoxApi().searchAudiobooks(0), 60s),
                                                  failureOf(app.librivoxApi().getChapters("1"), 60s)}) {
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Failure::Kind::MalformedAnswer);
    }
}

// Each transfer is cut at a random point, stalls, or goes through, from a fixed seed; the book is
// downloaded again after every failure until it completes. Every recorded file must then be the
// server's bytes exactly, and the reported size the bytes in the folder.
void FaultsTest::downloadsCutAtRandomPointsCompleteIdentically()
{
    QList<QByteArray> bodies;
    for (int i = 0; i < 4; ++i)
        bodies << randomBytes(150000 + i * 7919, quint32(i + 1));

    QRandomGenerator random(20240501);
    int cuts = 0;
    int stalls = 0;
    int resumes = 0;
    TestHttpServer server;
    server.fallback([&](const TestRequest& request) {
        TestResponse response;
        const int index = request.path.mid(request.path.lastIndexOf('c') + 1).chopped(4).toInt();
        response.body = bodies.value(index);
        response.headers = {{"Content-Type", "audio/mpeg"}};
        // A retry asks for the rest of what an earlier attempt kept; it is sent from there.
        if (const QByteArray range = request.header("range"); range.startsWith("bytes=")) {
            const qint64 from = range.mid(6).chopped(1).toLongLong();
            response.status = 206;
            response.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                          QByteArray::number(response.body.size() - 1) + "/" +
                                                          QByteArray::number(response.body.size())});
            response.body = response.body.mid(from);
            ++resumes;
        }
        const quint32 roll = random.bounded(10u);
        if (roll < 4) {
            response.cutAfter = random.bounded(qsizetype(response.body.size()));
            ++cuts;
        } else if (roll < 6) {
            response.hang = true;
            ++stalls;
        }
        return response;
    });

    QTemporaryDir root;
    QNetworkAccessManager network;
    DatabaseService database(root.filePath("databases"));
    RecordStore records(database);
    DownloadService service(records, network, root.filePath("documents"), inactivityTimeout);
    Audiobook record;
    record.id = QStringLiteral("cortado");
    record.title = QStringLiteral("Cortado");
    const AudiobookPtr book = makeAudiobook(record);
    ChapterList chapters;
    for (int i = 0; i < bodies.size(); ++i) {
        Chapter chapter;
        chapter.id = QStringLiteral("c%1").arg(i);
        chapter.title = chapter.id;
        chapter.audioUrl = server.baseUrl().toString() + QStringLiteral("/audio/c%1.mp3").arg(i);
        chapters << chapter;
    }

    int failures = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        try {
            syncWait(service.downloadBook(book, chapters), 30s);
            break;
        } catch (const Failure&) {
            ++failures;
        }
        // A failed attempt leaves no chapter recorded that is not whole.
        for (int i = 0; i < bodies.size(); ++i)
            if (const auto path = syncWait(service.getLocalPath(book->id, chapters[i].id)))
                QCOMPARE(readFile(*path), bodies[i]);
    }
    QVERIFY2(cuts > 0 && stalls > 0 && failures > 0 && resumes > 0,
             qPrintable(QStringLiteral("the seed must produce cuts, stalls, failures and resumed transfers "
                                       "(%1, %2, %3, %4)")
                            .arg(cuts)
                            .arg(stalls)
                            .arg(failures)
                            .arg(resumes)));

    const QString folder = root.filePath("documents/downloads/cortado");
    qint64 expected = 0;
    for (int i = 0; i < bodies.size(); ++i) {
        const std::optional<QString> path = syncWait(service.getLocalPath(book->id, chapters[i].id));
        QVERIFY2(path.has_value(), qPrintable(chapters[i].id));
        QCOMPARE(*path, folder + QStringLiteral("/c%1.mp3").arg(i));
        QVERIFY(readFile(*path) == bodies[i]);
        expected += bodies[i].size();
    }
    QCOMPARE(bytesUnder(root.filePath("documents/downloads")), expected);
    QCOMPARE(syncWait(service.getDownloadSize()), expected);
    QCOMPARE(syncWait(service.getDownloadedBookIds()), QStringList{"cortado"});
}

QTEST_GUILESS_MAIN(FaultsTest)
#include "test_faults.moc"
