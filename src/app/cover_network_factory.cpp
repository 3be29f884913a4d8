// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/cover_network_factory.h"

#include "services/cover_cache.h"
#include "services/http_client.h"
#include "services/web_address.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace {

// A disk cache that keeps every successful answer as fresh until it is evicted for space: covers do
// not change once published, and the servers' freshness headers (often none at all) would
// otherwise send every later request back to the network. What it writes is told to the cover
// folders' limit, which also counts the other cover folders.
class CoverDiskCache : public QNetworkDiskCache {
public:
    CoverDiskCache(CoverCache& covers, QObject* parent)
        : QNetworkDiskCache(parent)
        , m_covers(covers)
    {}

    void insert(QIODevice* device) override
    {
        const qint64 size = device->size();
        QNetworkDiskCache::insert(device);
        m_covers.noteWritten(size);
    }

    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override
    {
        const int status = metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200)
            return nullptr;
        QNetworkCacheMetaData kept(metaData);
        QNetworkCacheMetaData::RawHeaderList headers;
        for (const auto& header : metaData.rawHeaders()) {
            const QByteArray name = header.first.toLower();
            if (name != "cache-control" && name != "pragma" && name != "expires")
                headers.append(header);
        }
        kept.setRawHeaders(headers);
        kept.setExpirationDate(QDateTime::currentDateTimeUtc().addYears(10));
        kept.setSaveToDisk(true);
        return QNetworkDiskCache::prepare(kept);
    }

private:
    CoverCache& m_covers;
};

// Reads every address the cache holds from the cache, without asking the network first. An image
// reached through a redirect is also kept under the address that was asked, so the next request
// for that address is answered from the cache too.
class CoverNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original,
                                 QIODevice* outgoingData) override
    {
        // Pictures come from the web only: a data: or other address a record may still hold is
        // refused like an unknown protocol (local pictures are read by the engine, not fetched here).
        if (!web_address::isWebAddress(original.url()))
            return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), outgoingData);
        QNetworkRequest request(original);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(userAgent));
        if (op != GetOperation || !cache())
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        const QUrl asked = request.url();
        if (cache()->metaData(asked).isValid())
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, asked] { keepUnderAskedAddress(*reply, asked); });
        return reply;
    }

private:
    void keepUnderAskedAddress(const QNetworkReply& reply, const QUrl& asked)
    {
        if (reply.error() != QNetworkReply::NoError || reply.url() == asked ||
            cache()->metaData(asked).isValid())
            return;
        QNetworkCacheMetaData metaData = cache()->metaData(reply.url());
        if (!metaData.isValid())
            return;
        const std::unique_ptr<QIODevice> body(cache()->data(reply.url()));
        if (!body)
            return;
        metaData.setUrl(asked);
        if (QIODevice* copy = cache()->prepare(metaData)) {
            copy->write(body->readAll());
            cache()->insert(copy);
        }
    }
};

} // namespace

CoverNetworkFactory::CoverNetworkFactory(CoverCache& covers)
    : m_covers(covers)
{}

QNetworkAccessManager* CoverNetworkFactory::create(QObject* parent)
{
    auto* manager = new CoverNetworkAccessManager(parent);
    auto* cache = new CoverDiskCache(m_covers, manager);
    cache->setCacheDirectory(m_covers.fetchedDir());
    cache->setMaximumCacheSize(m_covers.limit());
    manager->setCache(cache);
    return manager;
}
