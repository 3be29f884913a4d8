// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixture_server.h"

#include "catalogue.h"

#include <QTcpSocket>

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Status";
    }
}

QString decoded(const QByteArray& encoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

// "a=1&b=x+y": form-encoded pairs, "+" read as a space, in their order.
QueryParams parseQuery(const QByteArray& query)
{
    QueryParams items;
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.append({decoded(key.replace('+', ' ')), decoded(value.replace('+', ' '))});
    }
    return items;
}

} // namespace

struct FixtureServer::Request {
    QByteArray method;
    QByteArray version;
    QByteArray path; // still percent-encoded
    QByteArray query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

FixtureServer::FixtureServer(QObject* parent)
    : FixtureServer(Options{}, parent)
{}

FixtureServer::FixtureServer(Options options, QObject* parent)
    : QObject(parent)
    , m_catalogue(std::make_unique<Catalogue>(options.extraBooks))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

FixtureServer::~FixtureServer()
{
    // Open connections go first, so that none reports its end to a half-destroyed server.
    m_server.close();
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

bool FixtureServer::start(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    m_catalogue->setBaseUrl(baseUrl().toString());
    return true;
}

QUrl FixtureServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

int FixtureServer::sampleCount() const
{
    return m_catalogue->sampleCount();
}

void FixtureServer::serve(QTcpSocket* socket)
{
    ++m_connections;
    m_buffers.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleInput(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

void FixtureServer::handleInput(QTcpSocket* socket)
{
    auto found = m_buffers.find(socket);
    if (found == m_buffers.end())
        return;
    QByteArray& buffer = *found;
    buffer.append(socket->readAll());
    // Requests may be pipelined: answer every complete one in order.
    while (true) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || end > kMaxHeadBytes) {
            if (end > kMaxHeadBytes || buffer.size() > kMaxHeadBytes) {
                reply(socket, {}, {431, "text/plain", "request head too large\n"}, false);
                m_buffers.remove(socket);
            }
            return;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> parts = lines.first().trimmed().split(' ');
        Request request;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        bool lengthOk = true;
        const qsizetype bodyLength = request.headers.value("content-length", "0").toLongLong(&lengthOk);
        if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/') || !lengthOk ||
            bodyLength < 0) {
            reply(socket, request, {400, "text/plain", "bad request\n"}, false);
            m_buffers.remove(socket);
            return;
        }
        if (buffer.size() < end + 4 + bodyLength)
            return; // the body (ignored) has not fully arrived
        buffer.remove(0, end + 4 + bodyLength);

        request.method = parts[0];
        request.version = parts[2];
        const QByteArray& target = parts[1];
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);

        const QByteArray connection = request.headers.value("connection").toLower();
        const bool keepAlive =
            request.version == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
        Answer answer;
        if (request.method != "GET" && request.method != "HEAD")
            answer = {405, "text/plain", "only GET and HEAD are served\n"};
        else
            answer = route(request);
        reply(socket, request, answer, keepAlive);
        if (!keepAlive) {
            m_buffers.remove(socket);
            return;
        }
    }
}

Answer FixtureServer::route(const Request& request) const
{
    const QByteArray& path = request.path;
    const QueryParams query = parseQuery(request.query);
    const Catalogue& catalogue = *m_catalogue;
    // Path segments are decoded after the route is chosen, so an encoded "/" stays inside its segment.
    auto rest = [&](const char* prefix) { return decoded(path.mid(qsizetype(qstrlen(prefix)))); };

    if (path.startsWith("/api/feed/audiobooks/title/"))
        return catalogue.librivoxTitle(rest("/api/feed/audiobooks/title/"), query);
    if (path.startsWith("/api/feed/audiobooks/genre/"))
        return catalogue.librivoxGenre(rest("/api/feed/audiobooks/genre/"), query);
    if (path == "/api/feed/audiobooks" || path == "/api/feed/audiobooks/")
        return catalogue.librivoxBooks(query);
    if (path == "/api/feed/audiotracks" || path == "/api/feed/audiotracks/")
        return catalogue.librivoxTracks(query);
    if (path.startsWith("/uploads/"))
        return catalogue.librivoxUpload(decoded(path));
    if (path == "/advancedsearch.php")
        return catalogue.archiveSearch(query);
    if (path.startsWith("/metadata/")) {
        const QByteArray identifier = path.mid(10);
        if (identifier.isEmpty() || identifier.contains('/'))
            return Answer::notFound();
        return catalogue.archiveMetadata(decoded(identifier));
    }
    if (path.startsWith("/download/")) {
        const QByteArray rest = path.mid(10);
        const qsizetype slash = rest.indexOf('/');
        if (slash <= 0)
            return Answer::notFound();
        return catalogue.archiveDownload(decoded(rest.left(slash)), decoded(rest.mid(slash + 1)));
    }
    if (path.startsWith("/services/img/"))
        return catalogue.archiveItemImage(decoded(path.mid(14)));
    return Answer::notFound();
}

void FixtureServer::reply(QTcpSocket* socket, const Request& request, const Answer& answer, bool keepAlive)
{
    int status = answer.status;
    QByteArray body = answer.body;
    QByteArray extra;
    const bool media = !answer.contentType.startsWith("application/json") && status == 200;
    if (media)
        extra += "Accept-Ranges: bytes\r\n";
    // One range "bytes=a-b", "bytes=a-" or "bytes=-n"; several ranges are answered with the whole body.
    const QByteArray range = request.headers.value("range");
    if (media && range.startsWith("bytes=") && !range.contains(',')) {
        const QByteArray byteRange = range.mid(6).trimmed();
        const qsizetype dash = byteRange.indexOf('-');
        const qint64 size = body.size();
        bool okFirst = false, okLast = false;
        qint64 first = byteRange.left(dash).toLongLong(&okFirst);
        qint64 last = byteRange.mid(dash + 1).toLongLong(&okLast);
        bool valid = dash >= 0;
        if (valid && byteRange.left(dash).isEmpty()) { // the last n bytes
            valid = okLast && last > 0;
            first = std::max<qint64>(0, size - last);
            last = size - 1;
        } else if (valid) {
            valid = okFirst && (byteRange.mid(dash + 1).isEmpty() || (okLast && last >= first));
            if (byteRange.mid(dash + 1).isEmpty() || last >= size)
                last = size - 1;
        }
        if (valid && first >= size) {
            status = 416;
            extra += "Content-Range: bytes */" + QByteArray::number(size) + "\r\n";
            body.clear();
        } else if (valid) {
            status = 206;
            extra += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                     '/' + QByteArray::number(size) + "\r\n";
            body = body.mid(first, last - first + 1);
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!answer.contentType.isEmpty() && status != 416)
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += extra;
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head);
    if (request.method != "HEAD")
        socket->write(body);
    if (!keepAlive)
        socket->disconnectFromHost(); // after the pending bytes have been written
}
