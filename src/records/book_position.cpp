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
