// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// What is done with a database file that fails its check: it is kept under a name of its own beside
// the new one, and the user's records that can still be read are copied out of it.
namespace database_salvage {

// Renames the file at `path`, with its write-ahead log, to "quillora-damaged-YYYYMMDD-HHMMSS.db" in its
// folder (a number added when that name is taken), and drops its shared-memory index. Gives the new
// path, or none when the file could not be renamed.
std::optional<QString> moveAside(const QString& path, const QDateTime& now);

// Copies the favourites, listening positions, books listened to, downloads, bookmarks and imports
// that can be read from the damaged file at `damagedPath` into `into`, row by row: each table is read
// from its first row on and, when that stops at a damaged page, again from its last row backwards,
// so that only the rows on the damaged pages are lost. Rows already in `into` win. Gives how many rows
// were copied; a file that cannot be read at all gives 0.
int copyRecords(const QString& damagedPath, QSqlDatabase& into);

} // namespace database_salvage
