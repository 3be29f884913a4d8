// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "records/chapter.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <optional>

class HttpClient;

// What one metadata answer tells about an item: its audio files as chapters, and its cover (the
// chosen image file, or the Archive's generic item image when it lists none).
struct ArchiveItem {
    ChapterList chapters;
    QString coverUrl;
};

// Client of the Internet Archive: the Spanish LibriVox search, an item's audio files and its cover.
class ArchiveApi {
public:
    ArchiveApi(HttpClient& http, QUrl baseUrl);

    QCoro::Task<QList<AudiobookPtr>> searchSpanish(int page, std::optional<QString> searchText = std::nullopt,
                                                   std::optional<QString> subject = std::nullopt);
    // One metadata request; nothing when the Archive answers with a status other than 200.
    QCoro::Task<std::optional<ArchiveItem>> getItem(QString identifier);
    QCoro::Task<ChapterList> getAudioFiles(QString identifier);
    QCoro::Task<std::optional<QString>> getCoverUrl(QString identifier);
    QCoro::Task<AudiobookPtr> enrichAudiobook(AudiobookPtr book);

    const QUrl& baseUrl() const { return m_baseUrl; }
    // The picture the Internet Archive serves for every item, whatever files it holds; empty for an
    // identifier that cannot name an item.
    QString itemImageUrl(const QString& identifier) const;

    // A file name as a chapter title: extension and rendition marker dropped, "_" and "-" as spaces.
    static QString cleanFileName(const QString& name);
    // A file's "length" in whole seconds: "1319", "1319.7", "71:37" or "1:11:37"; anything else gives
    // nothing.
    static std::optional<qint64> lengthSeconds(const QString& length);

private:
    HttpClient& m_http;
    QUrl m_baseUrl;
};

// One search document as a book; throws Failure on a key of the wrong kind.
AudiobookPtr audiobookFromArchiveJson(const nlohmann::json& document);
// An item's "files" value as chapters, one for each uploaded track in the order of their names,
// each played by the rendition that suits streaming best; addresses under `baseUrl`.
ChapterList chaptersFromArchiveFiles(const nlohmann::json& files, const QString& identifier,
                                     const QUrl& baseUrl);
// The book completed from its item: the item's cover, and the chapters' total length when it comes
// to at least a second; the book's own values where the item gives none (or there is no item).
AudiobookPtr enrichedFromItem(const AudiobookPtr& book, const std::optional<ArchiveItem>& item);
// Who reads the item, from the line its "description" opens with on LibriVox items ("… Read by
// Tux."); empty when the metadata does not say.
QStringList readersFromArchiveMetadata(const nlohmann::json& metadata);
// The item's cover among its "files": the address of the chosen image, or nothing when none fits.
std::optional<QString> coverFromArchiveFiles(const nlohmann::json& files, const QString& identifier,
                                             const QUrl& baseUrl);
