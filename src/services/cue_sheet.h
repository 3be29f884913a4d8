// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter_mark.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Cue sheets: text files beside the audio that list the tracks of a long recording. libmpv reads one
// only when the sheet itself is played, so a book's files get their sheets' tracks as chapter marks
// from here. A sheet comes from wherever the user keeps files, so it is read with care: its size is
// capped, its text may be UTF-8 (with or without a byte order mark), UTF-16 with one, or Latin-1, its
// lines may end in CRLF, and what it holds beyond files, tracks, titles and indexes is passed over.
namespace cue {

// A longer file is not taken for a sheet.
inline constexpr qint64 maxBytes = 256 * 1024;
// Tracks past this many in one sheet are left out.
inline constexpr int maxTracks = 999;

// One FILE of a sheet: the name it gives, as written (it may hold folders), and its tracks as marks
// at their INDEX 01 (minutes:seconds:frames, 75 frames a second), titled by their TITLE. A track
// without an INDEX 01 is left out.
struct SheetFile {
    QString name;
    ChapterMarks tracks;

    bool operator==(const SheetFile&) const = default;
};

// The files of a sheet, in its order.
QList<SheetFile> parse(const QByteArray& sheet);

// The tracks the cue sheets in the folder of each of `audioPaths` give it, by path: those of the
// first sheet, by name, that names the file, or failing that names a file of the same stem that is
// not in the folder (a sheet written for a recording later converted); empty when no sheet applies.
// Reads the disk: not for the UI thread.
QHash<QString, ChapterMarks> marksBeside(const QStringList& audioPaths);

} // namespace cue
