// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "loudness.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// Makes speech-like audio, measures loudness and peak, and converts samples to and from WAV bytes.
// Both loudness measures take one path: blockPowers filters each channel and averages the squares
// in overlapping blocks, gated drops the quiet blocks, and lufsOf turns what is left into LUFS.
// speechLike measures its own output with integratedLoudness and scales it to the wanted level.
// Means are taken over linear power, before the logarithm, because averaging LUFS values would
// give a different result.
constexpr double pi = std::numbers::pi;

// One second-order section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    // The history belongs to one signal: a section must get its samples in order and cannot serve
    // two channels.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values move first; in the other order x1 and x2 would both end up as x.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of BS.1770's K-weighting (a high shelf, then a high pass), for any sample rate: the
// analogue prototypes of the standard's 48 kHz coefficients, mapped by the bilinear transform.
std::pair<Biquad, Biquad> kWeighting(int sampleRate)
{
    double f0 = 1681.974450955533;
    const double gain = 3.999843853973347;
    double q = 0.7071752369554196;
    // The tangent puts the digital corner exactly at f0 despite the transform's frequency warping.
    // It needs f0 below half the sample rate, past which it turns negative.
    double k = std::tan(pi * f0 / sampleRate);
    // Gain 4 dB becomes a factor of about 1.585. The shelf passes the lowest frequencies at gain 1
    // and raises the highest by this factor.
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(pi * f0 / sampleRate);
    a0 = 1.0 + k / q + k * k;
    // The numerator sums to zero, so a constant offset fades out of the measure. Unlike the
    // shelf's, it is not divided by a0, as in the standard's own table.
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return {shelf, highPass};
}

// The mean square of the K-weighted signal, summed over channels, in blocks of `blockSeconds` every
// `stepSeconds`.
std::vector<double> blockPowers(const PcmAudio& audio, double blockSeconds, double stepSeconds)
{
    const qsizetype frames = audio.frames();
    std::vector<double> weighted(std::size_t(frames), 0.0); // per frame, summed over channels
    for (int c = 0; c < audio.channels; ++c) {
        auto [shelf, highPass] = kWeighting(audio.sampleRate);
        for (qsizetype i = 0; i < frames; ++i) {
            const double y = highPass(shelf(audio.samples[std::size_t(i * audio.channels + c)]));
            // Channels add with equal weight, so the same signal on two channels measures about 3
            // dB above one.
            weighted[std::size_t(i)] += y * y;
        }
    }
    const auto block = qsizetype(blockSeconds * audio.sampleRate);
    const auto step = qsizetype(stepSeconds * audio.sampleRate);
    std::vector<double> powers;
    double sum = 0;
    for (qsizetype i = 0; i < std::min(block, frames); ++i)
        sum += weighted[std::size_t(i)];
    // Only whole blocks count, and audio shorter than one block gives none. One second at 44100 Hz
    // in 0.4 s blocks every 0.1 s gives 7. `step` must be at least one frame, or the loop would
    // not advance.
    for (qsizetype start = 0; start + block <= frames; start += step) {
        powers.push_back(sum / double(block));
        // Slides the running sum: each frame entering the block is added and the one leaving it
        // subtracted. The bound on `frames` cuts this short only when no further block fits.
        for (qsizetype i = start; i < start + step && i + block < frames; ++i)
            sum += weighted[std::size_t(i + block)] - weighted[std::size_t(i)];
    }
    return powers;
}

// Needs a power above zero, which gated ensures for the values it keeps. A power of 1 gives
// -0.691, and a tenth of it 10 less.
double lufsOf(double power)
{
    return -0.691 + 10.0 * std::log10(power);
}

// The blocks that pass the absolute gate (-70 LUFS) and the relative gate (10 LU under the loudness
// of the blocks above the absolute one).
std::vector<double> gated(const std::vector<double>& powers)
{
    std::vector<double> loud;
    for (const double power : powers)
        if (power > 0 && lufsOf(power) > -70.0)
            loud.push_back(power);
    if (loud.empty())
        return loud;
    double mean = 0;
    for (const double power : loud)
        mean += power / double(loud.size());
    // Two blocks at -20 and -40 LUFS have a mean power of about -23, so the gate is about -33 and
    // the second is dropped. The loudest block is never below the mean, so at least one passes.
    const double relativeGate = lufsOf(mean) - 10.0;
    std::vector<double> kept;
    for (const double power : loud)
        if (lufsOf(power) > relativeGate)
            kept.push_back(power);
    return kept;
}

} // namespace

PcmAudio PcmAudio::slice(double from, double to) const
{
    PcmAudio part{sampleRate, channels, {}};
    // Times outside the audio are clamped, and `last` cannot fall below `first`, so slice(2, 1) is
    // empty. Multiplying by `channels` below keeps frames whole.
    const auto first = std::clamp<qsizetype>(qsizetype(from * sampleRate), 0, frames());
    const auto last = std::clamp<qsizetype>(qsizetype(to * sampleRate), first, frames());
    part.samples.assign(samples.begin() + first * channels, samples.begin() + last * channels);
    return part;
}

// Blocks of 0.4 s start every 0.1 s, so audio shorter than 0.4 s also gives none.
std::optional<double> integratedLoudness(const PcmAudio& audio)
{
    const std::vector<double> kept = gated(blockPowers(audio, 0.4, 0.1));
    if (kept.empty())
        return std::nullopt;
    double mean = 0;
    for (const double power : kept)
        mean += power / double(kept.size());
    return lufsOf(mean);
}

// Takes 3 s blocks every 0.5 s. Fewer than two kept blocks give 0, so audio under 3.5 s has no
// spread.
double shortTermSpread(const PcmAudio& audio)
{
    std::vector<double> kept = gated(blockPowers(audio, 3.0, 0.5));
    if (kept.size() < 2)
        return 0;
    std::sort(kept.begin(), kept.end());
    // Picks a rank by rounding down, without interpolation: of 11 sorted blocks, 0.95 takes index
    // 9 and 0.10 index 1.
    const auto at = [&](double fraction) {
        return lufsOf(kept[std::size_t(fraction * double(kept.size() - 1))]);
    };
    return at(0.95) - at(0.10);
}

double truePeak(const PcmAudio& audio)
{
    // The three points between two samples, each from the twelve samples around it through a
    // Hann-windowed sinc.
    constexpr int factor = 4;
    constexpr int before = 5;
    constexpr int after = 6;
    constexpr double halfWidth = after + 1;
    // Row 0 stays unset and must not be read: phase 0 is the sample itself, which the loop below
    // takes directly.
    double filter[factor][before + after + 1];
    for (int phase = 1; phase < factor; ++phase) {
        for (int n = -before; n <= after; ++n) {
            // Never zero, as `phase` / `factor` is a proper fraction, so the division by x holds.
            // It reaches 5.75 at most, inside the window's half width of 7.
            const double x = double(phase) / factor - n; // from the sample to the point
            const double window = 0.5 * (1 + std::cos(pi * x / halfWidth));
            filter[phase][n + before] = std::sin(pi * x) / (pi * x) * window;
        }
    }
    double peak = 0;
    const qsizetype frames = audio.frames();
    for (int c = 0; c < audio.channels; ++c) {
        const auto sample = [&](qsizetype i) {
            // Beyond both ends the signal counts as silence, so the filter can run over the edges.
            return i < 0 || i >= frames ? 0.0 : double(audio.samples[std::size_t(i * audio.channels + c)]);
        };
        for (qsizetype i = 0; i < frames; ++i) {
            peak = std::max(peak, std::abs(sample(i)));
            for (int phase = 1; phase < factor; ++phase) {
                double y = 0;
                for (int n = -before; n <= after; ++n)
                    y += filter[phase][n + before] * sample(i + n);
                peak = std::max(peak, std::abs(y));
            }
        }
    }
    // Silence gives -200 in place of minus infinity; a peak of 0.5 gives about -6.
    return peak > 0 ? 20.0 * std::log10(peak) : -200.0;
}

PcmAudio speechLike(double seconds, double lufs, unsigned seed, int channels, int sampleRate)
{
    // Every random draw comes from this generator in code order, so adding, removing or moving one
    // changes all the audio that follows for a given seed, the second channel included.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> gaussian(0.0, 1.0);
    const auto frames = qsizetype(seconds * sampleRate);

    // One voice on one channel: syllables of 120..260 ms, two to four a word, 80..200 ms between
    // words and 0.5..1.2 s between sentences of five to nine words.
    const auto voice = [&](double pitch) {
        std::vector<double> out(std::size_t(frames), 0.0);
        qsizetype at = qsizetype(0.3 * sampleRate);
        int wordsLeft = 5 + int(uniform(random) * 5);
        double phase = 0;
        double lowPassed = 0;
        while (at < frames) {
            const int syllables = 2 + int(uniform(random) * 3);
            for (int s = 0; s < syllables && at < frames; ++s) {
                const auto length = qsizetype((0.12 + 0.14 * uniform(random)) * sampleRate);
                // Between -2 and +2 dB, a factor of about 0.79 to 1.26, so syllables differ in
                // loudness.
                const double level = std::pow(10.0, (uniform(random) * 4.0 - 2.0) / 20.0);
                const bool voiced = uniform(random) < 0.8;
                const double f0 = pitch * (0.85 + 0.3 * uniform(random));
                for (qsizetype i = 0; i < length && at + i < frames; ++i) {
                    const double t = double(i) / double(length);
                    // The squared sine is zero at the start and falls towards zero at the end, so
                    // syllables join the silence without clicks.
                    const double envelope = level * std::sin(pi * t) * std::sin(pi * t);
                    double value;
                    if (voiced) {
                        // The phase is accumulated, because the pitch glides from 95% to 105% of
                        // `f0` and computing it from time alone would make the wave jump.
                        phase += 2 * pi * f0 * (1.0 + 0.1 * (t - 0.5)) / sampleRate;
                        value = 0;
                        for (int h = 1; h <= 12; ++h) // harmonics falling off like a voice's
                            value += std::sin(h * phase) / h;
                        value *= 0.5;
                    } else {
                        lowPassed += 0.5 * (gaussian(random) * 0.3 - lowPassed);
                        value = lowPassed;
                    }
                    out[std::size_t(at + i)] = envelope * value;
                }
                at += length;
            }
            at += qsizetype((0.08 + 0.12 * uniform(random)) * sampleRate);
            if (--wordsLeft == 0) {
                at += qsizetype((0.5 + 0.7 * uniform(random)) * sampleRate);
                wordsLeft = 5 + int(uniform(random) * 5);
            }
        }
        return out;
    };

    PcmAudio audio{sampleRate, channels, std::vector<float>(std::size_t(frames * channels))};
    for (int c = 0; c < channels; ++c) {
        const std::vector<double> one = voice(c == 0 ? 140.0 : 210.0);
        const double gain = c == 0 ? 1.0 : 0.5;
        for (qsizetype i = 0; i < frames; ++i)
            audio.samples[std::size_t(i * channels + c)] = float(gain * one[std::size_t(i)]);
    }
    // Measured over both channels together: -26 LUFS with -20 wanted scales by about 2. Audio with
    // no measurable loudness falls back to `lufs`, which gives a scale of 1.
    const double scale = std::pow(10.0, (lufs - integratedLoudness(audio).value_or(lufs)) / 20.0);
    for (float& sample : audio.samples)
        sample = float(sample * scale);
    return audio;
}

QByteArray wavFile(const PcmAudio& audio)
{
    QByteArray wav;
    const auto u32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto u16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    const auto dataBytes = quint32(audio.samples.size() * 2);
    wav.append("RIFF");
    // The bytes between this field and the samples: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(quint16(audio.channels));
    u32(quint32(audio.sampleRate));
    u32(quint32(audio.sampleRate * audio.channels * 2));
    u16(quint16(audio.channels * 2));
    u16(16);
    wav.append("data");
    u32(dataBytes);
    // Full scale 1.0 becomes 32768, one more than 16 bits hold, so it is clamped to 32767;
    // unclamped it would wrap to -32768.
    for (const float sample : audio.samples)
        u16(quint16(qint16(std::lround(std::clamp(sample * 32768.0, -32768.0, 32767.0)))));
    return wav;
}

std::optional<PcmAudio> readWav(const QByteArray& wav)
{
    if (!wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<PcmAudio> audio;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const char* body = wav.constData() + at + 8;
        if (id == "fmt " && size >= 16) {
            // Plain PCM, or the extensible form whose sub-format is PCM.
            const quint16 tag = qFromLittleEndian<quint16>(body);
            const bool pcm =
                tag == 1 || (tag == 0xFFFE && size >= 26 && qFromLittleEndian<quint16>(body + 24) == 1);
            // Any other format leaves `audio` as it was. Data is read only after an accepted
            // format chunk, so without one the walk ends with nothing.
            if (pcm && qFromLittleEndian<quint16>(body + 14) == 16)
                audio = PcmAudio{
                    int(qFromLittleEndian<quint32>(body + 4)), qFromLittleEndian<quint16>(body + 2), {}};
        } else if (id == "data" && audio && audio->channels > 0) {
            // A file still being written may say 0 or too much: take what is there.
            const qsizetype bytes = size == 0 ? wav.size() - at - 8 : std::min(size, wav.size() - at - 8);
            // Rounds down to whole frames: 11 bytes of stereo hold 5 samples, of which 4 are kept.
            const qsizetype samples = bytes / 2 / audio->channels * audio->channels;
            audio->samples.resize(std::size_t(samples));
            for (qsizetype i = 0; i < samples; ++i)
                audio->samples[std::size_t(i)] = float(qFromLittleEndian<qint16>(body + 2 * i) / 32768.0);
            return audio;
        }
        // Chunks are padded to an even length that their size leaves out: one of size 5 takes 8 +
        // 6 bytes.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<PcmAudio> readWavFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readWav(file.readAll());
}
