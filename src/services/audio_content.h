// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

// Whether a file holds audio, told from its first bytes, so the device scan passes over empty files
// and files that only carry an audio name (a text saved as ".mp3").
namespace audio_content {

// How many bytes of a file's start `looksLikeAudio` wants.
inline constexpr qsizetype headLength = 4096;

// The start of an MP3 (an ID3v2 tag or an MPEG audio frame, also after some padding), an MP4 (its
// "ftyp" box), an Ogg, FLAC or RIFF (WAV) stream.
bool looksLikeAudio(QByteArrayView head);

// Reads the file's first bytes; false when it cannot be read or is empty.
bool fileLooksLikeAudio(const QString& path);

} // namespace audio_content
