// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/logging.h"

Q_LOGGING_CATEGORY(lcHttp, "quillora.http")
Q_LOGGING_CATEGORY(lcCatalog, "quillora.catalog")
Q_LOGGING_CATEGORY(lcDatabase, "quillora.database")
Q_LOGGING_CATEGORY(lcDownloads, "quillora.downloads")
Q_LOGGING_CATEGORY(lcScan, "quillora.scan")
Q_LOGGING_CATEGORY(lcCovers, "quillora.covers")
Q_LOGGING_CATEGORY(lcPlayback, "quillora.playback")
Q_LOGGING_CATEGORY(lcDesktop, "quillora.desktop")
Q_LOGGING_CATEGORY(lcNotices, "quillora.notices")
