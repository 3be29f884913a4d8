// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>

// A chapter mark inside an audio file (an .m4b's chapters, an MP3's chapter frames, a cue sheet's
// tracks): where it starts and its title, empty when the source gives none.
struct ChapterMark {
    QString title;
    std::chrono::microseconds start{0};

    bool operator==(const ChapterMark&) const = default;
};

using ChapterMarks = QList<ChapterMark>;

// The marks found in a book's files, by the file's chapter id.
using MarksByFile = QHash<QString, ChapterMarks>;

// The stored form: a JSON object of one array per file, each mark as {"title", "startUs"}, the files
// in the order of their ids. Files without marks are left out.
QString marksToJsonText(const MarksByFile& marks);
// Reads the stored form; throws Failure when the text is not such an object.
MarksByFile marksFromJsonText(const QString& text);
