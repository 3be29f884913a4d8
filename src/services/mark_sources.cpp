// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/mark_sources.h"

bool MarkSources::setRead(const QString& source, ChapterMarks marks)
{
    m_known[source].read = std::move(marks);
    return settle(source);
}

bool MarkSources::setSheet(const QString& source, ChapterMarks marks)
{
    m_known[source].sheet = std::move(marks);
    return settle(source);
}

bool MarkSources::setStored(const QString& source, ChapterMarks marks)
{
    m_known[source].stored = std::move(marks);
    return settle(source);
}

bool MarkSources::settle(const QString& source)
{
    const Known& known = m_known[source];
    const ChapterMarks none;
    const ChapterMarks* chosen = &none;
    // A sheet of one track splits nothing, and leaves the file's own marks in force.
    if (known.sheet && known.sheet->size() >= 2)
        chosen = &*known.sheet;
    else if (known.read && known.sheet)
        chosen = &*known.read;
    else if (known.stored)
        chosen = &*known.stored;
    else if (known.read)
        chosen = &*known.read;
    if (m_inForce.value(source) == *chosen)
        return false;
    m_inForce.insert(source, *chosen);
    return true;
}
