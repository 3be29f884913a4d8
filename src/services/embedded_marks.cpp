// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/embedded_marks.h"

#include "services/device_tags.h"

#include <QFile>
#include <QtEndian>

#include <taglib/chapterframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

#include <chrono>
#include <optional>

namespace {

// A movie header larger than this is not read: no real file's is.
constexpr qint64 maxMovieBytes = 32 * 1024 * 1024;

struct Box {
    QByteArray type;
    qint64 bodyStart = 0; // from the start of what was searched
    qint64 bodySize = 0;
};

// The box of `type` among the boxes of `data` from `from` to `to`.
std::optional<Box> findBox(QByteArrayView data, qint64 from, qint64 to, QByteArrayView type)
{
    while (from + 8 <= to) {
        quint64 size = qFromBigEndian<quint32>(data.data() + from);
        qint64 header = 8;
        if (size == 1) {
            if (from + 16 > to)
                return std::nullopt;
            size = qFromBigEndian<quint64>(data.data() + from + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - from);
        }
        if (size < quint64(header) || size > quint64(to - from))
            return std::nullopt;
        if (data.sliced(from + 4, 4) == type)
            return Box{type.toByteArray(), from + header, qint64(size) - header};
        from += qint64(size);
    }
    return std::nullopt;
}

// The movie box ("moov") of an MP4 file, read whole; the boxes before it (the audio itself, in files
// whose index comes last) are passed over without reading them.
QByteArray movieBox(QFile& file)
{
    qint64 at = 0;
    const qint64 end = file.size();
    while (at + 8 <= end) {
        if (!file.seek(at))
            return {};
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return {};
        quint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (size == 1 && header.size() == 16) {
            size = qFromBigEndian<quint64>(header.constData() + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(headerSize) || size > quint64(end - at))
            return {};
        if (header.sliced(4, 4) == "moov") {
            if (qint64(size) - headerSize > maxMovieBytes || !file.seek(at + headerSize))
                return {};
            return file.read(qint64(size) - headerSize);
        }
        at += qint64(size);
    }
    return {};
}

// The Nero chapter list ("moov/udta/chpl"): a version and flags, four reserved bytes in version 1,
// the count, then per chapter its start in units of 100 ns and its title, a length byte and UTF-8.
ChapterMarks neroChapters(const QByteArray& movie)
{
    const std::optional<Box> data = findBox(movie, 0, movie.size(), "udta");
    if (!data)
        return {};
    const std::optional<Box> list = findBox(movie, data->bodyStart, data->bodyStart + data->bodySize, "chpl");
    if (!list || list->bodySize < 5)
        return {};
    qint64 at = list->bodyStart;
    const qint64 end = list->bodyStart + list->bodySize;
    const int version = static_cast<unsigned char>(movie[at]);
    at += version == 1 ? 8 : 4;
    if (at >= end)
        return {};
    const int count = static_cast<unsigned char>(movie[at++]);
    ChapterMarks marks;
    for (int i = 0; i < count && at + 9 <= end; ++i) {
        const quint64 start = qFromBigEndian<quint64>(movie.constData() + at);
        const int length = static_cast<unsigned char>(movie[at + 8]);
        at += 9;
        if (at + length > end)
            break;
        marks.append({QString::fromUtf8(movie.constData() + at, length).trimmed(),
                      std::chrono::microseconds(qint64(start / 10))});
        at += length;
    }
    return marks;
}

// The movie's length from its header ("moov/mvhd"): a time scale and a duration in its units.
std::optional<std::chrono::microseconds> movieLength(const QByteArray& movie)
{
    const std::optional<Box> header = findBox(movie, 0, movie.size(), "mvhd");
    if (!header || header->bodySize < 20)
        return std::nullopt;
    const char* body = movie.constData() + header->bodyStart;
    const bool wide = body[0] == 1;
    if (wide && header->bodySize < 32)
        return std::nullopt;
    const quint32 scale = qFromBigEndian<quint32>(body + (wide ? 20 : 12));
    const quint64 duration = wide ? qFromBigEndian<quint64>(body + 24) : qFromBigEndian<quint32>(body + 16);
    if (scale == 0 || duration == quint64(-1) || duration / scale > 1000000)
        return std::nullopt;
    return std::chrono::microseconds(qint64(duration * 1000000 / scale));
}

embedded_marks::Found id3Chapters(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return {};
    embedded_marks::Found found;
    ChapterMarks& marks = found.marks;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("CHAP")) {
        const auto* chapter = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame);
        if (!chapter)
            continue;
        QString title;
        const TagLib::ID3v2::FrameList titles = chapter->embeddedFrameList("TIT2");
        if (!titles.isEmpty())
            title = QString::fromUtf8(titles.front()->toString().toCString(true)).trimmed();
        marks.append({title, std::chrono::milliseconds(chapter->startTime())});
        const auto end = std::chrono::milliseconds(chapter->endTime());
        if (!found.length || end > *found.length)
            found.length = end;
    }
    return found;
}

} // namespace

namespace embedded_marks {

Found read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(12);
    if (head.size() >= 8 && head.sliced(4, 4) == "ftyp") {
        const QByteArray movie = movieBox(file);
        return {neroChapters(movie), movieLength(movie)};
    }
    file.close();

    // Chapter frames sit in an ID3v2 tag at an MP3's start, or in a WAV file's "id3 " chunk.
    const QByteArray name = QFile::encodeName(path);
    device_tags::routeTagLibMessages();
    if (head.startsWith("RIFF")) {
        TagLib::RIFF::WAV::File wav(name.constData(), false);
        return wav.isValid() && wav.hasID3v2Tag() ? id3Chapters(wav.ID3v2Tag()) : Found();
    }
    if (!head.startsWith("ID3"))
        return {};
    TagLib::MPEG::File mpeg(name.constData(), false);
    return mpeg.isValid() && mpeg.hasID3v2Tag() ? id3Chapters(mpeg.ID3v2Tag()) : Found();
}

} // namespace embedded_marks
