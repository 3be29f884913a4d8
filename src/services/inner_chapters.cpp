// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/inner_chapters.h"

#include "services/web_address.h"

#include <algorithm>
#include <chrono>

namespace {

using Position = InnerChapters::Position;

std::optional<Position> fileLength(const Chapter& file)
{
    if (!file.durationSecs)
        return std::nullopt;
    return std::chrono::seconds(*file.durationSecs);
}

qint64 roundedSeconds(Position length)
{
    return std::chrono::duration_cast<std::chrono::seconds>(length + std::chrono::milliseconds(500)).count();
}

// The marks that start chapters: in order, each start once, and within the file when its length is
// known. The first chapter always starts at the file's start, so nothing before its mark is lost.
QList<ChapterMark> usableMarks(QList<ChapterMark> marks, std::optional<Position> length)
{
    std::stable_sort(marks.begin(), marks.end(),
                     [](const ChapterMark& a, const ChapterMark& b) { return a.start < b.start; });
    QList<ChapterMark> usable;
    for (const ChapterMark& mark : std::as_const(marks)) {
        if (length && mark.start >= *length)
            break;
        if (!usable.isEmpty() && mark.start <= usable.last().start)
            continue;
        usable.append(mark);
    }
    if (!usable.isEmpty())
        usable.first().start = Position(0);
    return usable;
}

} // namespace

QString InnerChapters::sourceOf(const Chapter& file)
{
    // A file on this computer is played only from a path the app recorded itself; an address is
    // played only when it is on the web, whatever an older record or a catalogue put there.
    if (file.localPath)
        return *file.localPath;
    return web_address::accepted(file.audioUrl).value_or(QString());
}

InnerChapters InnerChapters::of(const ChapterList& files, const QHash<QString, QList<ChapterMark>>& marks)
{
    InnerChapters inner;
    for (qint64 f = 0; f < files.size(); ++f) {
        const Chapter& file = files.at(f);
        const std::optional<Position> length = fileLength(file);
        const QList<ChapterMark> usable = usableMarks(marks.value(sourceOf(file)), length);
        if (usable.size() < 2) {
            inner.chapters.append(file);
            inner.spans.append({f, Position(0), std::nullopt});
            continue;
        }
        for (qsizetype m = 0; m < usable.size(); ++m) {
            Span span{f, usable[m].start, std::nullopt};
            if (m + 1 < usable.size())
                span.end = usable[m + 1].start;
            const std::optional<Position> end = span.end ? span.end : length;
            Chapter chapter = file;
            chapter.id = QStringLiteral("%1#%2").arg(file.id).arg(m + 1);
            chapter.title = usable[m].title.isEmpty()
                                ? QStringLiteral("%1 (%2/%3)").arg(file.title).arg(m + 1).arg(usable.size())
                                : usable[m].title;
            chapter.sectionNumber.reset();
            chapter.durationSecs =
                end ? std::optional<qint64>(roundedSeconds(*end - span.start)) : std::nullopt;
            inner.chapters.append(chapter);
            inner.spans.append(span);
        }
    }
    return inner;
}

qint64 InnerChapters::indexAt(qint64 file, Position position) const
{
    // A seek to a mark lands up to a sample before it, and saved positions are whole milliseconds: so
    // close before a mark is at it.
    constexpr Position slack = std::chrono::milliseconds(5);
    // The spans come in file order, each file's by their starts: only the file's own are looked at,
    // so a position update in a book of thousands of chapters stays cheap.
    const auto [first, last] = spansOf(file);
    if (first == last)
        return -1;
    const auto after = std::upper_bound(first, last, position + slack,
                                        [](Position at, const Span& span) { return at < span.start; });
    return (after == first ? first : after - 1) - spans.cbegin();
}

qint64 InnerChapters::countOf(qint64 file) const
{
    const auto [first, last] = spansOf(file);
    return last - first;
}

std::pair<QList<InnerChapters::Span>::const_iterator, QList<InnerChapters::Span>::const_iterator>
InnerChapters::spansOf(qint64 file) const
{
    const auto first = std::lower_bound(spans.cbegin(), spans.cend(), file,
                                        [](const Span& span, qint64 f) { return span.file < f; });
    const auto last =
        std::upper_bound(first, spans.cend(), file, [](qint64 f, const Span& span) { return f < span.file; });
    return {first, last};
}
