// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter.h"

#include <QList>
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

// A book's chapter lengths added up once, so that where a position lies in the book is found at
// once, without walking the chapters on every position update. Gives what BookPosition::of gives.
class BookLengths {
public:
    explicit BookLengths(const ChapterList& chapters = {});

    BookPosition at(qint64 chapterIndex, qint64 positionMs) const;

private:
    // Milliseconds before each chapter, and the whole book's at the end.
    QList<qint64> m_before{0};
    bool m_known = false;
};
