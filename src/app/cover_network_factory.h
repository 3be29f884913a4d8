// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// Gives the QML engine network access managers that keep fetched images in a disk cache in
// `cacheDir`, so a cover seen once is served from disk afterwards instead of the network.
//
// The engine asks for one manager per thread that loads (the UI thread and the image reader
// thread). A QNetworkDiskCache object may only be used from its manager's thread, so each manager
// gets its own cache object, all of them over the same folder.
class CoverNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 defaultMaximumCacheSize = 200LL * 1024 * 1024;

    explicit CoverNetworkFactory(QString cacheDir, qint64 maximumCacheSize = defaultMaximumCacheSize);

    // Called by the engine, possibly from its image reader thread.
    QNetworkAccessManager* create(QObject* parent) override;

    // The folder of the image cache.
    QString imageCacheDir() const { return m_imageCacheDir; }

private:
    const QString m_imageCacheDir;
    const qint64 m_maximumCacheSize;
};
