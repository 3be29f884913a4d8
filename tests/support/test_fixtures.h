// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Records, canned audio answers and file helpers that several tests share.

#include "records/audiobook.h"
#include "records/chapter.h"
#include "test_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

inline AudiobookPtr book(const QString& id, const QString& title = QStringLiteral("Libro"))
{
    Audiobook record;
    record.id = id;
    record.title = title;
    return makeAudiobook(record);
}

// A chapter named by its id, played from `url`.
inline Chapter chapterAt(const QString& id, const QUrl& url)
{
    Chapter chapter;
    chapter.id = id;
    chapter.title = id;
    chapter.audioUrl = url.toString();
    return chapter;
}

// An audio answer of `size` bytes, sent after `delayMs`.
inline TestResponse audio(qsizetype size, int delayMs = 0)
{
    TestResponse response;
    response.body = QByteArray(size, 'a');
    response.headers = {{"Content-Type", "audio/mpeg"}};
    response.delayMs = delayMs;
    return response;
}

// Creates a five-byte file at `path`, with the folders it needs.
inline void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header of an MPEG audio frame: enough for the device scan to take an ".mp3" for audio.
    file.write("\xFF\xFB\x90\xC0\x00", 5);
}

// `size` bytes that no simple pattern repeats, the same for the same seed.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.generate() & 0xFF);
    return bytes;
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of every file under `folder`, counted by walking it.
inline qint64 bytesUnder(const QString& folder)
{
    qint64 total = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        total += files.fileInfo().size();
    }
    return total;
}
