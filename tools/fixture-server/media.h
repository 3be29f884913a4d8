// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// Media made up at start so the sample catalogue can be played and looked at without any file.
namespace media {

// A mono 16-bit PCM WAV file holding a soft sine tone of `frequency` Hz for `seconds`.
QByteArray wavTone(double frequency, int seconds, int sampleRate = 8000);

// A square cover: a colour taken from `seed`, the initials of `title` in the middle.
// `format` is "JPEG" or "PNG".
QByteArray coverImage(const QString& title, uint seed, int size, const char* format);

// A track's waveform strip (PNG) or its spectrogram (PNG), drawn from `seed`.
QByteArray waveformImage(uint seed, bool spectrogram);

// The initials drawn on a cover: the first letters of the first two capitalised words.
QString initialsOf(const QString& title);

} // namespace media
