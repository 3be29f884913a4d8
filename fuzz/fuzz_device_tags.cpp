// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// An audio file on the device, whose tags and embedded picture the scan reads with TagLib. The
// input's first byte picks the extension the file is named with (the reader goes by it), the rest is
// the file.

#include "fuzz_support.h"
#include "services/device_tags.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace {

// Every extension the scan takes for audio.
const std::array<QString, 6> extensions{QStringLiteral("mp3"), QStringLiteral("m4b"),  QStringLiteral("m4a"),
                                        QStringLiteral("ogg"), QStringLiteral("flac"), QStringLiteral("wav")};

bool isCoverName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}\\.(png|jpg)$"));
    return pattern.match(name).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QDir dir(fuzz::scratchFolder());
    static const QString covers = dir.filePath(QStringLiteral("covers"));
    const QString path = dir.filePath(QStringLiteral("chapter.") + extensions[data[0] % extensions.size()]);
    {
        QFile file(path);
        fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file can be written");
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const StoredDeviceFile read = device_tags::readFile(path, qint64(size - 1), 0, covers);
    fuzz::require(read.path == path && read.size == qint64(size - 1), "the row is the file's");
    for (const std::optional<QString>& value : {read.album, read.albumArtist, read.artist, read.title})
        fuzz::require(!value || (!value->isEmpty() && *value == value->trimmed()),
                      "tag values are trimmed text");
    if (read.cover) {
        fuzz::require(isCoverName(*read.cover), "a cover is named by its contents");
        const QString kept = QDir(covers).filePath(*read.cover);
        QFile file(kept);
        fuzz::require(file.open(QIODevice::ReadOnly), "a cover is kept");
        fuzz::require(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex() ==
                          read.cover->left(40),
                      "a cover's name is the hash of its bytes");
        file.close();
        // Covers named by their contents would pile up over a campaign.
        QFile::remove(kept);
    }
    QFile::remove(path);
    return 0;
}
