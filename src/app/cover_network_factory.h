// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QQmlNetworkAccessManagerFactory>

class CoverCache;

// Gives the QML engine network access managers that keep fetched images in the disk cache of
// `covers`, so a cover seen once is served from disk afterwards instead of the network.
//
// The engine asks for one manager per thread that loads (the UI thread and the image reader
// thread). A QNetworkDiskCache object may only be used from its manager's thread, so each manager
// gets its own cache object, all of them over the same folder.
class CoverNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit CoverNetworkFactory(CoverCache& covers);

    // Called by the engine, possibly from its image reader thread.
    QNetworkAccessManager* create(QObject* parent) override;

private:
    CoverCache& m_covers;
};
