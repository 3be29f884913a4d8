// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using QueryParams = QList<QPair<QString, QString>>;

// One answer of the fixture server, before the HTTP framing.
struct Answer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    static Answer json(const Json& value, bool asciiOnly = false, int status = 200);
    static Answer notFound();
};

// The sample catalogue: LibriVox records and Internet Archive items read from the data folder, with
// their covers and audio made up at start, and the answers of both services built from them.
// Every audio or image address in an answer points at `baseUrl`.
class Catalogue {
public:
    // `extraBooks` generated Spanish books follow the samples in the title listing and the search.
    explicit Catalogue(int extraBooks = 0);
    ~Catalogue();

    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    // The clock behind the recent-books listing.
    void setNow(QDateTime now) { m_now = std::move(now); }

    int sampleCount() const;
    int extraBookCount() const { return m_extraBooks; }

    // LibriVox: "/api/feed/audiobooks/title/<text>", "/api/feed/audiobooks/genre/<genre>",
    // "/api/feed/audiobooks" and "/api/feed/audiotracks".
    Answer librivoxTitle(const QString& text, const QueryParams& query) const;
    Answer librivoxGenre(const QString& genre, const QueryParams& query) const;
    Answer librivoxBooks(const QueryParams& query) const;
    Answer librivoxTracks(const QueryParams& query) const;
    // Audio that LibriVox records address on their own upload host ("/uploads/...").
    Answer librivoxUpload(const QString& path) const;

    // Internet Archive: "/advancedsearch.php", "/metadata/<id>", "/download/<id>/<file>",
    // "/services/img/<id>".
    Answer archiveSearch(const QueryParams& query) const;
    Answer archiveMetadata(const QString& identifier) const;
    Answer archiveDownload(const QString& identifier, const QString& fileName) const;
    Answer archiveItemImage(const QString& identifier) const;

    struct Item;
    struct Book;

private:
    struct ItemRef;

    void load();
    void loadItem(Book& book, const Json& itemData, int order);
    void makeMedia();
    void buildFiles(Item& item);
    // Generated book number `copy` (from 1) repeats one of the Spanish samples under a new id.
    const Book* copyTemplate(int copy) const;

    Json librivoxRecord(const Book& book, int copy) const;
    Answer librivoxPage(const QList<QPair<const Book*, int>>& books, const QueryParams& query) const;
    ItemRef resolveItem(const QString& identifier) const;
    QString rewriteAddress(const QString& address) const;
    QByteArray playlist(const ItemRef& ref, const QString& format) const;

    int m_extraBooks = 0;
    QString m_baseUrl;
    QDateTime m_now;
    QList<std::shared_ptr<Book>> m_books;
    QList<const Book*> m_spanish; // the samples with a Spanish item
    QHash<QString, std::shared_ptr<Item>> m_items;
    QHash<QString, QString> m_genreParents; // folded genre -> folded parent genre
    QHash<QString, int> m_uploads;          // upload path -> track tone
    QList<QByteArray> m_tones;              // WAV bytes by track position
    QList<QByteArray> m_waveforms;          // PNG bytes by track position
    QList<QByteArray> m_spectrograms;
    struct Digest {
        std::string md5, crc32, sha1;
    };
    QHash<const char*, Digest> m_digests; // while listing files: checksums by body
    QByteArray m_notFoundBody;            // LibriVox's recorded answer for a request that found no book
};
