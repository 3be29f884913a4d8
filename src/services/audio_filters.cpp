// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/audio_filters.h"

#include "services/silence_timeline.h"

#include <QByteArrayList>
#include <algorithm>

namespace {

// FFmpeg's dynaudnorm over frames of half a second, its gain smoothed by a Gaussian window of 31
// frames (15 s: the gain follows a reader's level, not each word, so speech does not pump), brought
// towards a root mean square of 0.15 (about -20 LUFS for speech), its peaks kept under 0.71 (-3 dBFS,
// so that the true peak stays under -1 dBTP) and its gain under 10 (+20 dB, raising the quietest
// readers but not the noise of a pause). The boundary mode starts each source at its own level
// instead of fading in from the source's.
constexpr double levellerRms = 0.15;
constexpr const char* levellerOptions = "f=500:g=31:p=0.71:m=10:b=1";

// Both channels averaged into each: FFmpeg's extrastereo with no difference left. A mono source is
// spread over two channels first, as libmpv would for a stereo output.
constexpr const char* monoFilter = "@mono:lavfi=[extrastereo=m=0]";

} // namespace

QByteArray AudioFilters::levellerTarget(double gain)
{
    return QByteArray::number(std::clamp(levellerRms * std::max(gain, 1.0), 0.0, 1.0), 'f', 4);
}

QByteArray AudioFilters::chain() const
{
    QByteArrayList filters;
    if (skipSilence)
        filters << "@silence:" + SilenceTimeline::filterChain();
    if (mono)
        filters << monoFilter;
    if (leveller)
        filters << QByteArray("@") + levellerLabel + ":lavfi=[dynaudnorm=" + levellerOptions +
                       ":r=" + levellerTarget(levelGain) + "]";
    return filters.join(',');
}
