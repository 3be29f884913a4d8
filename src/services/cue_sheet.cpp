// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/cue_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <optional>

namespace cue {

namespace {

// Sheets read from one folder at most: a folder of many sheets is not an audiobook's.
constexpr int maxSheetsPerFolder = 16;

QString decoded(const QByteArray& bytes)
{
    // A byte order mark names the encoding, and is dropped.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// A command's argument: the quoted text (to its closing quote, or the line's end when there is
// none), else the rest of the line; for a command that ends in a type word (FILE "x" MP3), without it.
QString argument(QStringView rest, bool typed)
{
    rest = rest.trimmed();
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        return (close < 0 ? rest.mid(1) : rest.mid(1, close - 1)).toString();
    }
    if (typed) {
        const qsizetype space = rest.lastIndexOf(u' ');
        if (space > 0)
            rest = rest.left(space).trimmed();
    }
    return rest.toString();
}

// "mm:ss:ff" as a time; minutes may run past 99.
std::optional<std::chrono::microseconds> indexTime(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 3)
        return std::nullopt;
    qint64 values[3];
    for (int i = 0; i < 3; ++i) {
        const QStringView part = parts[i];
        const qsizetype longest = i == 0 ? 6 : 2;
        if (part.isEmpty() || part.size() > longest ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        values[i] = part.toLongLong();
    }
    const auto [minutes, seconds, frames] = values;
    if (seconds >= 60 || frames >= 75)
        return std::nullopt;
    const qint64 total = (minutes * 60 + seconds) * 75 + frames;
    return std::chrono::microseconds((total * 1'000'000 + 37) / 75);
}

struct Track {
    QString title;
    std::optional<std::chrono::microseconds> start;
    // The FILE in force at its INDEX 01, which may come after the track's own FILE line.
    qsizetype file = -1;
};

// The name's last part, whichever separator it uses.
QString fileNameOf(const QString& name)
{
    return name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
}

QString stemOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The sheets of one folder and the names of its files.
struct Folder {
    QList<QList<SheetFile>> sheets;
    QSet<QString> names; // in lower case

    explicit Folder(const QString& path)
    {
        QDir dir(path);
        QStringList sheetNames;
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            names.insert(name.toLower());
            if (name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
                sheetNames.append(name);
        }
        for (const QString& name : sheetNames.mid(0, maxSheetsPerFolder)) {
            QFile file(dir.filePath(name));
            if (file.size() > maxBytes || !file.open(QIODevice::ReadOnly))
                continue;
            sheets.append(parse(file.read(maxBytes)));
        }
    }

    ChapterMarks marksFor(const QString& fileName) const
    {
        for (const QList<SheetFile>& sheet : sheets)
            for (const SheetFile& named : sheet)
                if (sameName(fileNameOf(named.name), fileName))
                    return named.tracks;
        for (const QList<SheetFile>& sheet : sheets)
            for (const SheetFile& named : sheet) {
                const QString name = fileNameOf(named.name);
                if (!names.contains(name.toLower()) && sameName(stemOf(name), stemOf(fileName)))
                    return named.tracks;
            }
        return {};
    }
};

} // namespace

QList<SheetFile> parse(const QByteArray& sheet)
{
    // Lines end in LF, CRLF or CR; words are apart by spaces or tabs.
    QString text = decoded(sheet.left(maxBytes));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').replace(u'\t', u' ');
    QList<SheetFile> files;
    QList<Track> tracks;
    bool inTrack = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        const qsizetype space = line.indexOf(u' ');
        const QStringView command = space < 0 ? line : line.left(space);
        const QStringView rest = space < 0 ? QStringView() : line.mid(space + 1);
        if (command.compare(u"FILE", Qt::CaseInsensitive) == 0) {
            files.append({argument(rest, true), {}});
        } else if (command.compare(u"TRACK", Qt::CaseInsensitive) == 0) {
            // A track belongs to a file, and a sheet lists a bounded number.
            inTrack = !files.isEmpty() && tracks.size() < maxTracks;
            if (inTrack)
                tracks.append(Track());
        } else if (inTrack && command.compare(u"TITLE", Qt::CaseInsensitive) == 0) {
            tracks.last().title = argument(rest, false).trimmed();
        } else if (inTrack && command.compare(u"INDEX", Qt::CaseInsensitive) == 0) {
            const QList<QStringView> words = rest.trimmed().split(u' ', Qt::SkipEmptyParts);
            if (words.size() != 2 || words[0].toInt() != 1 || tracks.last().start)
                continue;
            tracks.last().start = indexTime(words[1]);
            tracks.last().file = files.size() - 1;
        }
    }
    for (const Track& track : std::as_const(tracks))
        if (track.start)
            files[track.file].tracks.append({track.title, *track.start});
    return files;
}

QHash<QString, ChapterMarks> marksBeside(const QStringList& audioPaths)
{
    // Each folder is read once, whatever number of the book's files it holds.
    std::map<QString, Folder> folders;
    QHash<QString, ChapterMarks> marks;
    for (const QString& path : audioPaths) {
        const QFileInfo info(path);
        const auto folder = folders.try_emplace(info.absolutePath(), info.absolutePath()).first;
        marks.insert(path, folder->second.marksFor(info.fileName()));
    }
    return marks;
}

} // namespace cue
