#pragma once

#include "records/chapter.h"

#include <optional>

// Where a position inside one chapter lies in the whole book, from the chapters' lengths.
struct BookPosition {
    // From the start of the book; the chapters before with an unknown length count as empty.
    qint64 elapsedMs = 0;
    // The whole book's length; none while any chapter's length is unknown.
    std::optional<qint64> totalMs;

    static BookPosition of(const ChapterList& chapters, qint64 chapterIndex, qint64 positionMs);

    // How far into the book, 0..1: by time when every length is known, else by chapters.
    double fraction(const ChapterList& chapters, qint64 chapterIndex) const;
};
