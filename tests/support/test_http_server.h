// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

struct TestRequest {
    QByteArray method;
    QByteArray target; // path and query exactly as sent, e.g. "/api/feed/audiobooks?format=json"
    QByteArray path;   // target without the query
    QByteArray query;  // text after "?", empty when none
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, values trimmed

    // The value of the header `name` (lower case), empty when absent.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key == name)
                return value;
        }
        return {};
    }
};

struct TestResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    int delayMs = 0;                   // wait before answering
    bool hang = false;                 // never answer
    std::optional<qsizetype> cutAfter; // close the connection after this many body bytes
    int dripMs = 0;                    // send the body one byte every this many ms
    bool sendLength = true;            // false: no Content-Length, the body ends with the connection

    // How the body is framed: the Content-Length sent when it is not the body's size; in chunks with
    // no Content-Length; or the body again and again, in chunks, until the client goes away.
    std::optional<qint64> declaredLength;
    bool chunked = false;
    bool endless = false;

    static TestResponse json(const QByteArray& body, int status = 200);
    // `body` as a file server sends it: from the asked offset of a "bytes=N-" range, with 206 and its
    // Content-Range, so that a player can seek in it; whole otherwise.
    static TestResponse file(const TestRequest& request, const QByteArray& body, const QByteArray& type);
    static TestResponse redirect(const QByteArray& location, int status = 302);
};

// A loopback HTTP/1.1 server serving canned answers per path and recording every request.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<TestResponse(const TestRequest&)>;

    // Plain HTTP, or HTTPS with the self-signed loopback certificate of tests/fixtures/tls, which
    // every client that verifies certificates must refuse.
    enum class Security { Plain, SelfSignedTls };

    explicit TestHttpServer(Security security = Security::Plain);
    ~TestHttpServer() override;

    QUrl baseUrl() const; // http://127.0.0.1:<port>, or https:// for the TLS server
    void route(const QByteArray& path, TestResponse response);
    void route(const QByteArray& path, Handler handler);
    // Answers paths that no route names; 404 by default.
    void fallback(Handler handler);

    const QList<TestRequest>& requests() const { return m_requests; }
    QList<TestRequest> requestsTo(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections accepted and not yet closed by both ends.
    int openConnections() const { return m_openConnections; }

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const TestRequest& request);

    std::unique_ptr<QTcpServer> m_server;
    Security m_security;
    QHash<QByteArray, Handler> m_routes;
    Handler m_fallback;
    QList<TestRequest> m_requests;
    int m_openConnections = 0;
};
