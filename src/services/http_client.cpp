// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/http_client.h"

#include "records/failure.h"
#include "records/json_fields.h"
#include "services/web_address.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// Aborts a reply that goes silent for the inactivity timeout, runs past its deadline, grows past its
// size limit or is redirected away from the web, and remembers why. Also notes a server whose
// certificate did not verify: such errors are never ignored, the reply fails with them.
class ReplyWatchdog {
public:
    enum class Cause { None, Silence, Deadline, TooLarge, Redirect };

    ReplyWatchdog(QNetworkReply* reply, std::chrono::milliseconds inactivity,
                  std::optional<AnswerBounds> bounds = std::nullopt)
    {
        m_silence.setSingleShot(true);
        m_silence.setInterval(inactivity);
        QObject::connect(&m_silence, &QTimer::timeout, reply, [this, reply] { stop(reply, Cause::Silence); });
        if (bounds) {
            m_deadline.setSingleShot(true);
            m_deadline.setInterval(bounds->deadline);
            QObject::connect(&m_deadline, &QTimer::timeout, reply,
                             [this, reply] { stop(reply, Cause::Deadline); });
            m_deadline.start();
        }
        const qint64 sizeLimit = bounds ? bounds->sizeLimit : -1;
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_silence,
                         [this, reply, sizeLimit](qint64 received, qint64 total) {
                             m_silence.start();
                             if (sizeLimit >= 0 && (received > sizeLimit || total > sizeLimit))
                                 stop(reply, Cause::TooLarge);
                         });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_silence, [this] { m_silence.start(); });
        QObject::connect(reply, &QNetworkReply::redirected, &m_silence, [this, reply](const QUrl& target) {
            if (!web_address::isWebAddress(target))
                stop(reply, Cause::Redirect);
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, &m_silence, [this] { m_untrusted = true; });
        m_silence.start();
    }

    Cause cause() const { return m_cause; }
    bool untrusted() const { return m_untrusted; }

private:
    void stop(QNetworkReply* reply, Cause cause)
    {
        if (m_cause != Cause::None)
            return;
        m_cause = cause;
        reply->abort();
    }

    QTimer m_silence;
    QTimer m_deadline;
    Cause m_cause = Cause::None;
    bool m_untrusted = false;
};

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Errors Qt derives from the status line; the status itself is what callers test.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::ProtocolInvalidOperationError &&
            error <= QNetworkReply::UnknownServerError) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

int statusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

Failure unreadableAnswer(QString detail)
{
    return Failure(Failure::Kind::MalformedAnswer,
                   QCoreApplication::translate("HttpClient", "La respuesta del servidor no se pudo leer."),
                   std::move(detail));
}

void throwTransportFailure(const QNetworkReply& reply, const ReplyWatchdog& watchdog,
                           std::chrono::milliseconds timeout)
{
    const QString address = reply.url().toString();
    switch (watchdog.cause()) {
    case ReplyWatchdog::Cause::Silence:
        throw Failure::of(Failure::Kind::Timeout, QStringLiteral("sin datos del servidor durante %1 s (%2)")
                                                      .arg(timeout.count() / 1000.0)
                                                      .arg(address));
    case ReplyWatchdog::Cause::Deadline:
        throw Failure::of(Failure::Kind::Timeout,
                          QStringLiteral("la respuesta no terminó dentro del plazo (%1)").arg(address));
    case ReplyWatchdog::Cause::TooLarge:
        throw unreadableAnswer(QStringLiteral("la respuesta es demasiado grande (%1)").arg(address));
    case ReplyWatchdog::Cause::Redirect:
        throw Failure::of(Failure::Kind::NoConnection,
                          QStringLiteral("redirección a una dirección que no es web (%1)").arg(address));
    case ReplyWatchdog::Cause::None:
        break;
    }
    if (watchdog.untrusted() || reply.error() == QNetworkReply::SslHandshakeFailedError)
        throw Failure::of(Failure::Kind::Untrusted,
                          QStringLiteral("%1 (%2)").arg(reply.errorString(), address));
    throw Failure::of(Failure::Kind::NoConnection,
                      QStringLiteral("%1 (%2)").arg(reply.errorString(), address));
}

// Only web addresses are fetched: whatever else an address names (a local file, inline data) is not
// the network's to open.
void requireWebAddress(const QUrl& url)
{
    if (!web_address::isWebAddress(url))
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("no es una dirección web: %1").arg(url.toString()));
}

// A body that ended before all of it came, told as a cut connection.
Failure cutOff(qint64 received, qint64 expected, const QUrl& url)
{
    return Failure(Failure::Kind::NoConnection,
                   QCoreApplication::translate(
                       "HttpClient", "La conexión se cortó antes de terminar. Comprueba tu conexión."),
                   QStringLiteral("la conexión se cerró tras %1 de %2 bytes (%3)")
                       .arg(received)
                       .arg(expected)
                       .arg(url.toString()));
}

// Waits for a reply that carries no body for a sink, and throws its transport failure; a status
// error is the caller's to read.
QCoro::Task<> finish(QNetworkReply* reply, std::chrono::milliseconds inactivityTimeout, AnswerBounds bounds)
{
    ReplyWatchdog watchdog(reply, inactivityTimeout, bounds);
    co_await qCoro(reply).waitForFinished();
    if (watchdog.cause() != ReplyWatchdog::Cause::None ||
        (reply->error() != QNetworkReply::NoError &&
         (!isHttpStatusError(reply->error()) || statusOf(*reply) == 0)))
        throwTransportFailure(*reply, watchdog, inactivityTimeout);
}

QNetworkRequest requestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(userAgent));
    return request;
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager& network, std::chrono::milliseconds inactivityTimeout,
                       AnswerBounds answerBounds)
    : m_network(network)
    , m_inactivityTimeout(inactivityTimeout)
    , m_answerBounds(answerBounds)
{}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url)
{
    requireWebAddress(url);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.get(requestFor(url)), [](QNetworkReply* r) { r->deleteLater(); });
    co_await finish(reply.get(), m_inactivityTimeout, m_answerBounds);

    HttpResponse response;
    response.status = statusOf(*reply);
    response.body = reply->readAll();
    response.contentType = reply->rawHeader("Content-Type");
    co_return response;
}

QCoro::Task<int> HttpClient::head(QUrl url)
{
    requireWebAddress(url);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.head(requestFor(url)), [](QNetworkReply* r) { r->deleteLater(); });
    co_await finish(reply.get(), m_inactivityTimeout, m_answerBounds);
    co_return statusOf(*reply);
}

QCoro::Task<int> HttpClient::download(QUrl url, QIODevice& sink, std::function<void(qint64)> onBytes,
                                      qint64 offset, std::function<void()> onRestart,
                                      std::optional<qint64> expectedSize)
{
    requireWebAddress(url);
    QNetworkRequest request = requestFor(url);
    if (offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    // Bounds what the network layer holds ahead of the sink, so a body that arrives faster than it
    // can be written waits in the socket instead of piling up in memory.
    reply->setReadBufferSize(1024 * 1024);
    ReplyWatchdog watchdog(reply.get(), m_inactivityTimeout);
    qint64 written = 0;
    QString writeError;
    // Whether the body is for the sink: a whole body, or the rest asked for. Settled by the first
    // chunk; a whole body answering a ranged request restarts the sink first.
    std::optional<bool> wanted;
    const auto bodyWanted = [&] {
        if (!wanted) {
            const int status = statusOf(*reply);
            const std::optional<http::ContentRange> range =
                http::parseContentRange(reply->rawHeader("Content-Range"));
            wanted = status == 200 || (status == 206 && offset > 0 && range && range->first == offset);
            if (status == 200 && offset > 0 && onRestart)
                onRestart();
        }
        return *wanted;
    };
    const auto take = [&](const QByteArray& chunk) {
        if (sink.write(chunk) != chunk.size()) {
            writeError = sink.errorString();
            return false;
        }
        written += chunk.size();
        if (onBytes)
            onBytes(written);
        return true;
    };
    // Chunks go to the sink as they arrive, so the body is never held whole in memory. The handler
    // writes to this frame's locals, so it is connected only for the frame's life: a reply that
    // finished before it was awaited (a local or cached answer) still signals after the frame ended.
    const QObject frameScope;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &frameScope, [&] {
        if (!writeError.isEmpty() || !bodyWanted())
            return;
        if (!take(reply->readAll()))
            reply->abort();
    });
    co_await qCoro(reply.get()).waitForFinished();

    if (!writeError.isEmpty())
        throw Failure::of(Failure::Kind::FileSystem, writeError);
    const int status = statusOf(*reply);
    if (watchdog.cause() != ReplyWatchdog::Cause::None ||
        (reply->error() != QNetworkReply::NoError && (!isHttpStatusError(reply->error()) || status == 0)))
        throwTransportFailure(*reply, watchdog, m_inactivityTimeout);
    if (status == 206 && !bodyWanted())
        throw unreadableAnswer(
            QStringLiteral("el servidor envió otra parte del archivo (%1)").arg(reply->url().toString()));
    if (bodyWanted()) {
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty() && !take(rest))
            throw Failure::of(Failure::Kind::FileSystem, writeError);
        // A connection closed early can end a reply without an error; an uncompressed body
        // shorter than its declared length is a cut-off transfer, not a complete one.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && !reply->hasRawHeader("Content-Encoding") &&
            written != declared.toLongLong())
            throw cutOff(written, declared.toLongLong(), reply->url());
        // Without a declared length Qt takes a connection closed between two chunks for the end of
        // the body, so only the size the file is known to have tells such a body apart.
        const qint64 whole = (status == 206 ? offset : 0) + written;
        if (!declared.isValid() && expectedSize && whole < *expectedSize)
            throw cutOff(whole, *expectedSize, reply->url());
    }
    co_return status;
}

namespace http {

namespace {
QByteArray percentEncode(const QString& text, const QByteArray& keep, bool spaceAsPlus)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            keep.contains(c)) {
            out.append(c);
        } else if (byte == ' ' && spaceAsPlus) {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
    return out;
}
} // namespace

QByteArray formEncode(const QString& text)
{
    return percentEncode(text, QByteArrayLiteral("-._~"), true);
}

QByteArray uriComponent(const QString& text)
{
    return percentEncode(text, QByteArrayLiteral("-_.!~*'()"), false);
}

QByteArray query(const QueryItems& items)
{
    QByteArray out;
    for (const auto& [key, value] : items) {
        if (!out.isEmpty())
            out.append('&');
        out.append(formEncode(key));
        out.append('=');
        out.append(formEncode(value));
    }
    return out;
}

QUrl encodedUrl(const QByteArray& encoded)
{
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

namespace {
// A decimal number of digits only, as HTTP writes byte positions; none when it is not one or does
// not fit.
std::optional<qint64> bytePosition(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

std::optional<ContentRange> parseContentRange(QByteArrayView header)
{
    const QByteArrayView range = header.trimmed();
    if (!range.startsWith("bytes "))
        return std::nullopt;
    const QByteArrayView positions = range.sliced(6).trimmed();
    const qsizetype dash = positions.indexOf('-');
    const qsizetype slash = positions.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const std::optional<qint64> first = bytePosition(positions.first(dash));
    const std::optional<qint64> last = bytePosition(positions.sliced(dash + 1, slash - dash - 1));
    const QByteArrayView total = positions.sliced(slash + 1);
    const std::optional<qint64> length = total == "*" ? std::optional<qint64>(-1) : bytePosition(total);
    if (!first || !last || !length || *last < *first || (*length >= 0 && *last >= *length))
        return std::nullopt;
    return ContentRange{*first, *last, *length};
}

QString decodeBody(const HttpResponse& response)
{
    const QByteArray contentType = response.contentType.trimmed().toLower();
    QByteArray charset;
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.startsWith("charset="))
            charset = trimmed.mid(8).replace('"', "");
    }
    if (charset.isEmpty())
        charset = contentType.split(';').first().trimmed() == "application/json" ? "utf-8" : "iso-8859-1";

    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        throw unreadableAnswer(
            QStringLiteral("juego de caracteres desconocido: %1").arg(QString::fromLatin1(charset)));
    QString text = decoder.decode(response.body);
    if (decoder.hasError())
        throw unreadableAnswer(QStringLiteral("texto no válido en %1").arg(QString::fromLatin1(charset)));
    return text;
}

nlohmann::json parseJsonObject(const HttpResponse& response)
{
    const QByteArray utf8 = decodeBody(response).toUtf8();
    nlohmann::json parsed = json_fields::parseText(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (parsed.is_discarded())
        throw unreadableAnswer(QStringLiteral("la respuesta no es JSON válido"));
    if (!parsed.is_object())
        throw unreadableAnswer(QStringLiteral("la respuesta JSON no es un objeto"));
    return parsed;
}

} // namespace http
