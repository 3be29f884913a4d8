// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_http_server.h"

#include <QFile>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

TestResponse TestResponse::json(const QByteArray& body, int status)
{
    TestResponse response;
    response.status = status;
    response.body = body;
    return response;
}

TestResponse TestResponse::file(const TestRequest& request, const QByteArray& body, const QByteArray& type)
{
    TestResponse response;
    response.body = body;
    response.headers = {{"Content-Type", type}, {"Accept-Ranges", "bytes"}};
    const QByteArray range = request.header("range");
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return response;
    bool ok = false;
    const qint64 from = range.mid(6).chopped(1).toLongLong(&ok);
    if (!ok || from < 0 || from >= body.size())
        return response;
    response.status = 206;
    response.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                  QByteArray::number(body.size() - 1) + "/" +
                                                  QByteArray::number(body.size())});
    response.body = body.mid(from);
    return response;
}

TestResponse TestResponse::redirect(const QByteArray& location, int status)
{
    TestResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    return response;
}

namespace {

QSslConfiguration selfSignedConfiguration()
{
    QFile certificate(QStringLiteral(QUILLORA_TEST_TLS_DIR "/loopback.crt"));
    QFile key(QStringLiteral(QUILLORA_TEST_TLS_DIR "/loopback.key"));
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qFatal("the loopback certificate is missing");
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(&certificate, QSsl::Pem));
    configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace

TestHttpServer::TestHttpServer(Security security)
    : m_security(security)
{
    m_fallback = [](const TestRequest&) { return TestResponse::json("{\"error\":\"not found\"}", 404); };
    if (security == Security::SelfSignedTls) {
        auto tls = std::make_unique<QSslServer>();
        tls->setSslConfiguration(selfSignedConfiguration());
        // A TLS connection is handed over once its handshake is done, which a client that refuses
        // the certificate never lets happen.
        connect(tls.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
        m_server = std::move(tls);
    } else {
        m_server = std::make_unique<QTcpServer>();
        connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    m_server->listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer() = default;

QUrl TestHttpServer::baseUrl() const
{
    const QString scheme =
        m_security == Security::SelfSignedTls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_server->serverPort()));
}

void TestHttpServer::route(const QByteArray& path, TestResponse response)
{
    m_routes.insert(path, [response](const TestRequest&) { return response; });
}

void TestHttpServer::route(const QByteArray& path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void TestHttpServer::fallback(Handler handler)
{
    m_fallback = std::move(handler);
}

QList<TestRequest> TestHttpServer::requestsTo(const QByteArray& path) const
{
    QList<TestRequest> matching;
    for (const TestRequest& request : m_requests)
        if (request.path == path)
            matching.append(request);
    return matching;
}

void TestHttpServer::serve(QTcpSocket* socket)
{
    ++m_openConnections;
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        --m_openConnections;
        socket->deleteLater();
    });
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // One request per connection: every answer closes it.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QByteArray requestLine = lines.value(0).trimmed();
        buffer->clear();
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        const QList<QByteArray> parts = requestLine.split(' ');
        TestRequest request;
        request.method = parts.value(0);
        request.target = parts.value(1);
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append(
                    {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
        }
        m_requests.append(request);
        answer(socket, request);
    });
}

void TestHttpServer::answer(QTcpSocket* socket, const TestRequest& request)
{
    const Handler handler = m_routes.value(request.path, m_fallback);
    const TestResponse response = handler(request);
    if (response.hang)
        return;

    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, response] {
        if (!guarded)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (response.chunked || response.endless)
            head += "Transfer-Encoding: chunked\r\n";
        else if (response.sendLength)
            head += "Content-Length: " +
                    QByteArray::number(response.declaredLength.value_or(response.body.size())) + "\r\n";
        head += "Connection: close\r\n\r\n";
        guarded->write(head);
        const QByteArray body = response.cutAfter ? response.body.left(*response.cutAfter) : response.body;
        const auto chunk = [](const QByteArray& data) {
            return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        };
        if (response.endless && !response.body.isEmpty()) {
            // Tops the socket up as it drains, so the body never ends and never piles up in memory.
            const QByteArray frame = chunk(response.body);
            const auto topUp = [guarded, frame] {
                while (guarded && guarded->bytesToWrite() < 4 * frame.size() + 262144)
                    guarded->write(frame);
            };
            QObject::connect(guarded, &QTcpSocket::bytesWritten, guarded, topUp);
            topUp();
            return;
        }
        if (response.dripMs > 0 && !body.isEmpty()) {
            auto* drip = new QTimer(guarded);
            auto sent = std::make_shared<qsizetype>(0);
            connect(drip, &QTimer::timeout, guarded, [guarded, drip, body, sent] {
                guarded->write(body.mid((*sent)++, 1));
                if (*sent == body.size()) {
                    drip->stop();
                    guarded->disconnectFromHost();
                }
            });
            drip->start(response.dripMs);
            return;
        }
        if (response.chunked) {
            for (qsizetype at = 0; at < body.size(); at += 16384)
                guarded->write(chunk(body.mid(at, 16384)));
            if (!response.cutAfter)
                guarded->write(chunk({}));
        } else {
            guarded->write(body);
        }
        guarded->flush();
        guarded->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}
