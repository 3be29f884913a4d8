#pragma once

#include <QtGlobal>

// The bounds of a download.
struct DownloadLimits {
    // The free space a download leaves on the disk that holds the downloads: it stops before taking
    // any of it.
    qint64 diskReserve = qint64(200) * 1024 * 1024;
};
