// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/audio_content.h"

#include <QFile>

namespace {

// An MPEG audio frame header at `at`: the 11-bit sync, then a version, layer, bit rate and sample
// rate that exist. Text never holds the byte 0xFF, so a stray match in a text file cannot happen.
bool frameHeaderAt(QByteArrayView head, qsizetype at)
{
    if (at + 4 > head.size())
        return false;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(head[at + i]); };
    if (byte(0) != 0xFF || (byte(1) & 0xE0) != 0xE0)
        return false;
    const int version = (byte(1) >> 3) & 0x03; // 01 is reserved
    const int layer = (byte(1) >> 1) & 0x03;   // 00 is reserved
    // ADTS (AAC in MPEG-2/4 framing) uses layer 00 with its own header.
    if (layer == 0)
        return version >= 2 && ((byte(2) >> 2) & 0x0F) < 13;
    const int bitrate = byte(2) >> 4;
    const int sampleRate = (byte(2) >> 2) & 0x03;
    return version != 1 && bitrate != 0x0F && sampleRate != 0x03;
}

} // namespace

namespace audio_content {

bool looksLikeAudio(QByteArrayView head)
{
    if (head.isEmpty())
        return false;
    if (head.startsWith("ID3") || head.startsWith("OggS") || head.startsWith("fLaC") ||
        head.startsWith("RIFF"))
        return true;
    if (head.size() >= 8 && head.sliced(4, 4) == "ftyp")
        return true;
    // MP3 files may begin with padding or a broken tag before their first frame.
    for (qsizetype at = head.indexOf('\xFF'); at >= 0; at = head.indexOf('\xFF', at + 1)) {
        if (frameHeaderAt(head, at))
            return true;
    }
    return false;
}

bool fileLooksLikeAudio(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return looksLikeAudio(file.read(headLength));
}

} // namespace audio_content
