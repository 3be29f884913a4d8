// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/book_position.h"

#include <algorithm>

BookPosition BookPosition::of(const ChapterList& chapters, qint64 chapterIndex, qint64 positionMs)
{
    BookPosition position;
    qint64 total = 0;
    bool known = true;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const std::optional<qint64>& seconds = chapters[i].durationSecs;
        known = known && seconds.has_value();
        const qint64 lengthMs = seconds.value_or(0) * 1000;
        if (i < chapterIndex)
            position.elapsedMs += lengthMs;
        total += lengthMs;
    }
    position.elapsedMs += std::max<qint64>(positionMs, 0);
    if (known && !chapters.isEmpty())
        position.totalMs = total;
    return position;
}

double BookPosition::fraction(const ChapterList& chapters, qint64 chapterIndex) const
{
    if (totalMs && *totalMs > 0)
        return std::clamp(double(elapsedMs) / double(*totalMs), 0.0, 1.0);
    if (chapters.isEmpty())
        return 0.0;
    return std::clamp(double(chapterIndex) / double(chapters.size()), 0.0, 1.0);
}

BookLengths::BookLengths(const ChapterList& chapters)
    : m_known(!chapters.isEmpty())
{
    m_before.reserve(chapters.size() + 1);
    for (const Chapter& chapter : chapters) {
        m_known = m_known && chapter.durationSecs.has_value();
        m_before.append(m_before.last() + chapter.durationSecs.value_or(0) * 1000);
    }
}

BookPosition BookLengths::at(qint64 chapterIndex, qint64 positionMs) const
{
    BookPosition position;
    position.elapsedMs = m_before.at(std::clamp<qint64>(chapterIndex, 0, m_before.size() - 1)) +
                         std::max<qint64>(positionMs, 0);
    if (m_known)
        position.totalMs = m_before.last();
    return position;
}
