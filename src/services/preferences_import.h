// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/record_store.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

class Preferences;

// Older versions kept the user's records in the preferences file: "progress_<book>",
// "downloaded_books", "book_<book>", "book_meta_<book>", "book_chapters_<book>",
// "dl_<book>_<chapter>" and "scanned_local_books". These move into the database once.
namespace preferences_import {

// The records in `preferences`, with chapter files below `downloadRoot` made relative to it.
LegacyRecords read(const Preferences& preferences, const QString& downloadRoot);
// The keys of `preferences` that hold records.
QStringList recordKeys(const Preferences& preferences);

// Copies the records into the database in one transaction and only then removes them from the file,
// so a crash in between repeats the import, which then writes nothing.
QCoro::Task<> run(Preferences& preferences, RecordStore& records, QString downloadRoot);

} // namespace preferences_import
