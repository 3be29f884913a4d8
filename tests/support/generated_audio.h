// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtEndian>
#include <cmath>

// A mono 16-bit PCM WAV file of `seconds` of a tone (quiet unless `amplitude` says otherwise), for
// playing real audio through the engine.
inline QByteArray wavTone(double seconds, int sampleRate = 8000, double frequency = 440.0,
                          int amplitude = 2000)
{
    const qint32 samples = qint32(seconds * sampleRate);
    const qint32 dataBytes = samples * 2;
    QByteArray wav;
    wav.reserve(44 + dataBytes);
    auto u32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    auto u16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(sampleRate);
    u32(sampleRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    for (qint32 i = 0; i < samples; ++i)
        u16(quint16(qint16(amplitude * std::sin(2 * M_PI * frequency * i / sampleRate))));
    return wav;
}

// A chapter mark of wavWithChapters: where it starts and ends, in milliseconds, and its title.
struct WavChapter {
    quint32 startMs;
    quint32 endMs;
    QString title;
};

// wavTone with chapter marks: an "id3 " chunk holding an ID3v2.3 tag with one CHAP frame (and its
// title) per chapter, as players read from WAV and MP3 files.
inline QByteArray wavWithChapters(double seconds, const QList<WavChapter>& chapters)
{
    auto be32 = [](QByteArray& out, quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        out.append(bytes, 4);
    };
    auto frame = [&be32](const char* id, const QByteArray& body) {
        QByteArray out(id);
        be32(out, quint32(body.size()));
        out.append(2, '\0'); // flags
        return out + body;
    };
    QByteArray frames;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        QByteArray body = "ch" + QByteArray::number(i) + '\0';
        be32(body, chapters[i].startMs);
        be32(body, chapters[i].endMs);
        be32(body, 0xFFFFFFFF); // no byte offsets
        be32(body, 0xFFFFFFFF);
        body += frame("TIT2", '\3' + chapters[i].title.toUtf8() + '\0');
        frames += frame("CHAP", body);
    }
    QByteArray tag("ID3\3\0\0", 6);
    const quint32 size = quint32(frames.size());
    for (int shift : {21, 14, 7, 0}) // "synchsafe": seven bits a byte
        tag.append(char((size >> shift) & 0x7F));
    tag += frames;
    if (tag.size() % 2)
        tag.append('\0');

    QByteArray wav = wavTone(seconds);
    char bytes[4];
    wav.append("id3 ");
    qToLittleEndian(quint32(tag.size()), bytes);
    wav.append(bytes, 4);
    wav += tag;
    qToLittleEndian(quint32(wav.size() - 8), bytes);
    wav.replace(4, 4, QByteArray(bytes, 4)); // the RIFF size now covers the tag
    return wav;
}

// Chapters "Capítulo 1", "Capítulo 2", ... (their titles are their ids) that play WAV tones written
// into `dir`, each as many seconds long as `seconds` says.
inline ChapterList toneChapters(const QString& dir, const QList<double>& seconds)
{
    ChapterList chapters;
    for (int i = 0; i < seconds.size(); ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("tone%1.wav").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(wavTone(seconds.at(i)));
        Chapter chapter;
        chapter.id = chapter.title = QStringLiteral("Capítulo %1").arg(i + 1);
        chapter.durationSecs = qint64(seconds.at(i));
        chapter.audioUrl = QUrl::fromLocalFile(path).toString();
        chapter.localPath = path;
        chapters.append(chapter);
    }
    return chapters;
}

// An audiobook file as LibriVox publishes them: AAC in MP4 (".m4b"), `seconds` of a tone with one
// chapter mark per title, the chapters of equal length, made by ffmpeg (QUILLORA_FFMPEG) from an
// ffmetadata file into `dir`. Gives its path, empty when ffmpeg
// failed. The index sits at the front, so the file plays as it arrives from a server.
inline QString m4bWithChapters(const QString& dir, const QString& name, int seconds,
                               const QStringList& titles)
{
    // ffmetadata escapes these with a backslash.
    auto escaped = [](QString text) {
        for (const char* special : {"\\", "=", ";", "#", "\n"})
            text.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
        return text;
    };
    QString metadata = QStringLiteral(";FFMETADATA1\n");
    const qint64 length = qint64(seconds) * 1000 / std::max<qsizetype>(titles.size(), 1);
    for (qsizetype i = 0; i < titles.size(); ++i)
        metadata += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                        .arg(i * length)
                        .arg((i + 1) * length)
                        .arg(escaped(titles[i]));
    const QString metadataPath = QDir(dir).filePath(name + QStringLiteral(".ffmetadata"));
    QFile file(metadataPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(metadata.toUtf8()) < 0)
        return {};
    file.close();
    const QString path = QDir(dir).filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral(QUILLORA_FFMPEG),
                 {"-nostdin",
                  "-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(seconds),
                  "-i",
                  metadataPath,
                  "-map",
                  "0:a",
                  "-map_metadata",
                  "1",
                  "-map_chapters",
                  "1",
                  "-c:a",
                  "aac",
                  "-b:a",
                  "32k",
                  "-movflags",
                  "+faststart",
                  "-f",
                  "ipod",
                  path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0)
        return {};
    return path;
}
