// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

class HttpClient;

// Client of the LibriVox catalogue service ("/api/feed").
class LibrivoxApi {
public:
    // Milliseconds since 1970-01-01 UTC; the recent-books window is measured back from it.
    using Clock = std::function<qint64()>;

    LibrivoxApi(HttpClient& http, QUrl baseUrl, Clock clock = {});

    QCoro::Task<QList<AudiobookPtr>> searchAudiobooks(int offset,
                                                      std::optional<QString> searchText = std::nullopt);
    QCoro::Task<QList<AudiobookPtr>> searchByGenre(QString genre, int offset);
    QCoro::Task<QList<AudiobookPtr>> getRecent();
    QCoro::Task<ChapterList> getChapters(QString bookId);

    const QUrl& baseUrl() const { return m_baseUrl; }

private:
    QUrl urlFor(const QByteArray& encodedPath, const QByteArray& encodedQuery) const;

    HttpClient& m_http;
    QUrl m_baseUrl;
    Clock m_clock;
};

// Mappings of the service's JSON objects into records; throw Failure on a key of the wrong kind.
AudiobookPtr audiobookFromLibrivoxJson(const nlohmann::json& object);
Chapter chapterFromLibrivoxJson(const nlohmann::json& object);

// The Internet Archive identifier in a details page address ("…archive.org/details/<id>…"), if any.
std::optional<QString> archiveIdentifierFromUrl(const QString& url);
