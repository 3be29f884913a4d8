// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter.h"
#include "services/audio_engine.h"

#include <QHash>
#include <QList>
#include <optional>
#include <utility>

// A book's chapters as they are listened to: each of the book's files whole, or, for a file that
// carries chapter marks of its own, one chapter per mark. Each chapter keeps where it lies in its file.
struct InnerChapters {
    using Position = AudioEngine::Position;

    struct Span {
        // Index of the file in the book's list.
        qint64 file = 0;
        // Where the chapter starts in its file, and where the next one of the same file starts; none
        // for the file's last chapter, which runs to the file's end.
        Position start{0};
        std::optional<Position> end;
    };

    ChapterList chapters;
    QList<Span> spans;

    // The chapters of `files`, with the marks found in them by source (see sourceOf). A file with
    // fewer than two usable marks stays one chapter.
    static InnerChapters of(const ChapterList& files, const QHash<QString, QList<ChapterMark>>& marks);
    // The path a file plays from: its local copy, else its address when that is a web address;
    // empty when it has neither.
    static QString sourceOf(const Chapter& file);

    // The chapter of `file` that holds `position`; -1 when the file is not in the book.
    qint64 indexAt(qint64 file, Position position) const;
    // How many chapters `file` has.
    qint64 countOf(qint64 file) const;

private:
    // The spans of `file`.
    std::pair<QList<Span>::const_iterator, QList<Span>::const_iterator> spansOf(qint64 file) const;
};
