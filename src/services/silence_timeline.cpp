// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/silence_timeline.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace {

// The filter's detection window: the part of a pause it needs before it starts to cut.
constexpr double detectionWindow = 0.02;
// How far before a seek's target libmpv starts decoding, at most.
constexpr double seekPreroll = 1.0;

// The level under which audio counts as silence, for both filters.
constexpr const char* silenceLevel = "-45dB";

std::optional<double> numberAfter(QByteArrayView text, QByteArrayView key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return std::nullopt;
    QByteArrayView rest = text.sliced(at + key.size()).trimmed();
    const qsizetype end = rest.indexOf(' ');
    bool ok = false;
    const double value = (end < 0 ? rest : rest.first(end)).toByteArray().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QByteArray SilenceTimeline::filterChain()
{
    // Both filters must agree on what a pause is: the same level and the same shortest length.
    return QByteArrayLiteral("lavfi=[silencedetect=noise=%1:d=%2,silenceremove=stop_periods=-1:"
                             "stop_threshold=%1:stop_duration=%2:stop_silence=%3]")
        .replace("%1", silenceLevel)
        .replace("%2", QByteArray::number(minimumPause))
        .replace("%3", QByteArray::number(keptPause));
}

std::optional<SilenceTimeline::Pause> SilenceTimeline::parseLogLine(QByteArrayView text)
{
    const std::optional<double> end = numberAfter(text, "silence_end:");
    const std::optional<double> length = numberAfter(text, "silence_duration:");
    if (!end || !length || *length < 0)
        return std::nullopt;
    return Pause{*end - *length, *length};
}

void SilenceTimeline::restart(double origin)
{
    m_origin = origin;
    m_cuts.clear();
}

void SilenceTimeline::addPause(Pause pause)
{
    // libmpv decodes a little ahead of what plays and, after a seek, from a little before its target:
    // reports of the audio decoded before a seek still come in after it. A pause that starts well
    // before the target belongs to that earlier audio.
    if (pause.start < m_origin - seekPreroll)
        return;
    const double removed = pause.length - keptPause - detectionWindow;
    if (pause.length < minimumPause || removed <= 0)
        return;
    // Two reports of one stretch of the source are one pause seen by two filters: the one ahead of a
    // seek, whose reports still come in after it, and the one after it, which alone cuts from then on.
    // The first saw the pause only up to where its decoding stopped, so the later end is the second's;
    // where both saw the end, the later start is the one after a seek into the pause.
    const double end = pause.start + pause.length;
    const auto same = std::find_if(m_cuts.begin(), m_cuts.end(),
                                   [&](const Cut& cut) { return pause.start < cut.end && cut.start < end; });
    if (same != m_cuts.end()) {
        const bool replaces = std::abs(same->end - end) < detectionWindow
                                  ? pause.start > same->start + detectionWindow
                                  : end > same->end;
        if (!replaces)
            return;
        m_cuts.erase(same);
    }
    // Reports may come out of order (see above): the cuts are kept in the source's order, each placed
    // after the ones before it.
    const auto later =
        std::find_if(m_cuts.begin(), m_cuts.end(), [&](const Cut& cut) { return cut.start > pause.start; });
    m_cuts.insert(later, {pause.start, end, 0, removed});
    double removedBefore = 0;
    for (Cut& cut : m_cuts) {
        cut.at = cut.start - removedBefore + keptPause;
        removedBefore += cut.removed;
    }
}

double SilenceTimeline::sourceTime(double played) const
{
    double time = played;
    for (const Cut& cut : m_cuts) {
        if (cut.at > played)
            break;
        time += cut.removed;
    }
    return time;
}
