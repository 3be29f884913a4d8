#pragma once

#include "records/chapter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtEndian>
#include <cmath>

// A mono 16-bit PCM WAV file of `seconds` of a quiet tone, for playing real audio through the engine.
inline QByteArray wavTone(double seconds, int sampleRate = 8000, double frequency = 440.0)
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
        u16(quint16(qint16(2000 * std::sin(2 * M_PI * frequency * i / sampleRate))));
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
        chapters.append(chapter);
    }
    return chapters;
}
