// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter_mark.h"

#include <QHash>
#include <QString>
#include <optional>

// The chapter marks of each file, by source (see InnerChapters::sourceOf), from the three places they
// come from, and the ones in force. A cue sheet beside the file that splits it wins: the user put it
// there, often to mend a file's wrong chapters. Without one, what the engine read in the file this
// run; and until the file has been read, or while its sheet is still being looked for, the marks an
// earlier run stored.
class MarkSources {
public:
    // Each gives whether the marks in force for `source` changed.
    bool setRead(const QString& source, ChapterMarks marks);
    // `marks` is empty when no sheet applies: looked for and not found.
    bool setSheet(const QString& source, ChapterMarks marks);
    bool setStored(const QString& source, ChapterMarks marks);

    const QHash<QString, ChapterMarks>& inForce() const { return m_inForce; }

private:
    struct Known {
        std::optional<ChapterMarks> read;
        std::optional<ChapterMarks> sheet;
        std::optional<ChapterMarks> stored;
    };

    bool settle(const QString& source);

    QHash<QString, Known> m_known;
    QHash<QString, ChapterMarks> m_inForce;
};
