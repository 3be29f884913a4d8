// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

// What every request and audio stream of the app says it is.
inline constexpr char userAgent[] = "Quillora/" QUILLORA_VERSION;

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType; // the Content-Type header as sent, empty when absent
};

using QueryItems = QList<QPair<QString, QString>>;

// What a whole answer read by HttpClient::get() may take: a server that drips bytes forever runs into
// the deadline, one that sends without end into the size limit.
struct AnswerBounds {
    std::chrono::milliseconds deadline{60000};
    qint64 sizeLimit = 32LL * 1024 * 1024;
};

// GET requests over the app-wide network manager, to web addresses only (anything else fails at
// once). Every request fails like a transport failure when no byte arrives for the inactivity timeout,
// so a hung server cannot keep a caller waiting forever; a server whose certificate cannot be
// verified fails as Failure::Kind::Untrusted.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultInactivityTimeout{30000};

    explicit HttpClient(QNetworkAccessManager& network,
                        std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout,
                        AnswerBounds answerBounds = {});

    // The whole answer, whatever its status. Throws Failure on transport failures, as a timeout past
    // the deadline and as a malformed answer past the size limit.
    QCoro::Task<HttpResponse> get(QUrl url);

    // Asks for the headers alone (redirects followed) and gives the status. Throws as get() does.
    QCoro::Task<int> head(QUrl url);

    // Streams the body of a 200 answer into `sink` as it arrives (redirects followed), calling
    // `onBytes` with the running total of this answer's bytes. Other statuses write nothing. Gives
    // the final status. With `offset` > 0 it asks for the bytes from `offset` on (a Range request): a
    // 206 answer starting there continues the sink, and a 200 answer, which carries the whole body,
    // first calls `onRestart`. Throws Failure on transport failures, on a 206 answer starting
    // elsewhere, when the sink refuses a write, and when the body ends short of its declared length
    // or, when it declares none, of `expectedSize` (the whole file's, `offset` included).
    QCoro::Task<int> download(QUrl url, QIODevice& sink, std::function<void(qint64)> onBytes = {},
                              qint64 offset = 0, std::function<void()> onRestart = {},
                              std::optional<qint64> expectedSize = std::nullopt);

    std::chrono::milliseconds inactivityTimeout() const { return m_inactivityTimeout; }
    const AnswerBounds& answerBounds() const { return m_answerBounds; }

private:
    QNetworkAccessManager& m_network;
    std::chrono::milliseconds m_inactivityTimeout;
    AnswerBounds m_answerBounds;
};

namespace http {

// application/x-www-form-urlencoded: UTF-8, space as "+", letters, digits and "-._~" as they are.
QByteArray formEncode(const QString& text);
// JavaScript's encodeURIComponent: space as "%20"; letters, digits and "-_.!~*'()" as they are.
QByteArray uriComponent(const QString& text);
// "k1=v1&k2=v2" with keys and values form-encoded, in the given order.
QByteArray query(const QueryItems& items);
// A URL from already encoded text, kept byte for byte.
QUrl encodedUrl(const QByteArray& encoded);

// The bytes a 206 answer carries, from "Content-Range: bytes <first>-<last>/<length>" (length "*"
// when the server does not know it, given as -1).
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 length = -1;
};
// The header's range; none when it is malformed or names no byte of the file.
std::optional<ContentRange> parseContentRange(QByteArrayView header);

// The body as text, decoded by the declared charset ("application/json" without one is UTF-8,
// anything else without one ISO-8859-1). Bytes that are not valid in that charset fail.
QString decodeBody(const HttpResponse& response);
// The body parsed as JSON whose top level must be an object.
nlohmann::json parseJsonObject(const HttpResponse& response);

} // namespace http
