// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

// One logging category per area. Nothing is written unless the user asks for it (`--verbose` or
// QT_LOGGING_RULES); see main.cpp.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcDownloads)
Q_DECLARE_LOGGING_CATEGORY(lcScan)
// The cover folders and their size limit.
Q_DECLARE_LOGGING_CATEGORY(lcCovers)
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
// The desktop: media controls, the suspend inhibitor, the one-instance guard.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
// Failures reported to the user as notices, with their technical detail.
Q_DECLARE_LOGGING_CATEGORY(lcNotices)
