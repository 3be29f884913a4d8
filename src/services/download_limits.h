// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

// The bounds of a download.
struct DownloadLimits {
    // The free space a download leaves on the disk that holds the downloads: it stops before taking
    // any of it.
    qint64 diskReserve = qint64(200) * 1024 * 1024;
};
