// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter_mark.h"

#include <QString>
#include <chrono>
#include <optional>

// The chapter marks an audio file carries itself, read without playing it: an MP4's (".m4b")
// Nero chapter list, or the ID3v2 chapter frames of an MP3 or WAV file. The player's engine reads the
// same marks once the file plays; these let a book's page show its chapters before then. The file
// may come from anywhere, so every length in it is checked against what is there. Reads the disk:
// not for the UI thread.
namespace embedded_marks {

struct Found {
    // In the order the file gives them; empty when it carries none or cannot be read.
    ChapterMarks marks;
    // The file's length, where the same part of it says (the movie header, the last chapter's end).
    std::optional<std::chrono::microseconds> length;
};

Found read(const QString& path);

} // namespace embedded_marks
