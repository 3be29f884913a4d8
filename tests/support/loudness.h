// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Speech-like test audio at a chosen loudness, and the loudness and peak measures of ITU-R BS.1770
// (K-weighted, gated integrated loudness in LUFS; true peak by 4× oversampling in dBTP), measured in
// the test itself so that a loudness test needs no tool beside libmpv.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Interleaved samples, -1..1.
struct PcmAudio {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;

    qsizetype frames() const { return qsizetype(samples.size()) / channels; }
    double seconds() const { return double(frames()) / sampleRate; }
    // The frames from `from` to `to` seconds.
    PcmAudio slice(double from, double to) const;
};

// Speech-like audio: syllables of voiced sound (a gliding pitch with its harmonics) and of hiss, in
// words with short gaps between them and longer pauses between sentences, scaled to `lufs`. On two
// channels the right one carries other speech, at 6 dB less, so that the two differ. The same `seed`
// gives the same audio.
PcmAudio speechLike(double seconds, double lufs, unsigned seed, int channels = 1, int sampleRate = 44100);

// Integrated loudness (LUFS); none when every block is gated out (silence).
std::optional<double> integratedLoudness(const PcmAudio& audio);
// The spread of the short-term (3 s) loudness over the speech, in LU: the difference between its 95th
// and 10th percentiles over the blocks that pass the integrated loudness's gates. A leveller that
// pumps widens it.
double shortTermSpread(const PcmAudio& audio);
// True peak over all channels, in dBTP.
double truePeak(const PcmAudio& audio);

// A 16-bit PCM WAV file of `audio`.
QByteArray wavFile(const PcmAudio& audio);
// The samples of a 16-bit PCM WAV file (plain or extensible); none when it holds none.
std::optional<PcmAudio> readWav(const QByteArray& wav);
std::optional<PcmAudio> readWavFile(const QString& path);
