// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

// The bounds of a download.
struct DownloadLimits {
    // The free space a download leaves on the disk that holds the downloads: it stops before taking
    // any of it.
    qint64 diskReserve = qint64(200) * 1024 * 1024;

    // How far a file may grow past what is expected of it before its download stops. A file of
    // known size may reach half as much again plus the slack; one of known length, `bytesPerSecond`
    // of audio plus the slack, far above any bitrate a spoken book uses; anything else, the ceiling.
    qint64 slack = qint64(16) * 1024 * 1024;
    qint64 bytesPerSecond = 256 * 1024;
    qint64 ceiling = qint64(2) * 1024 * 1024 * 1024;
};
