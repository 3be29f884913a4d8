// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/cover_cache.h"
#include "services/download_limits.h"
#include "services/http_client.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>

// Everything the app takes from the outside world, so tests can build one against a
// loopback server and temporary folders.
struct Config {
    QUrl librivoxBaseUrl;
    QUrl archiveBaseUrl;
    QString databasesDir;    // holds "quillora.db"
    QString documentsDir;    // the application documents directory (downloads live below it)
    QString preferencesPath; // the preferences file
    QString cacheDir;        // the cover image cache
    QString exportDir;       // where exported files are first offered: the user's Documents folder
    QProcessEnvironment environment;
    QString audioOutput; // libmpv's "ao"; empty for the platform default, "null" in tests
    std::chrono::milliseconds httpInactivityTimeout{30000};
    DownloadLimits downloadLimits;
    AnswerBounds catalogueAnswerBounds; // the deadline and size limit of one catalogue answer
    // What the cover folders below `cacheDir` hold at most, in bytes.
    qint64 coverCacheLimit = CoverCache::defaultLimit;

    // The user's real folders and the public catalogue addresses, with QUILLORA_LIBRIVOX_URL,
    // QUILLORA_ARCHIVE_URL, QUILLORA_DATA_DIR and QUILLORA_AUDIO_OUTPUT taken from the environment when
    // they are set. The real folders are the platform's for data, settings and cache (on Linux the XDG
    // ones); what earlier versions kept in doubled "Quillora/Quillora" folders is moved there once.
    static Config
    fromEnvironment(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // All folders below `root`, for tests and tools.
    static Config underRoot(const QString& root, const QUrl& librivoxBaseUrl, const QUrl& archiveBaseUrl);
};
