// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

// Skipping silence: libmpv plays the source through FFmpeg's silenceremove filter, which shortens
// every pause longer than `minimumPause` to `keptPause`. The filter drops samples, so libmpv's clock
// runs on the shortened audio; the silencedetect filter ahead of it reports each long pause in the
// source's own time (in libmpv's log), and this timeline turns the shortened clock back into the
// recording's, so positions, saved progress and time left stay those of the recording.
class SilenceTimeline {
public:
    static constexpr double minimumPause = 0.6; // seconds
    static constexpr double keptPause = 0.3;    // seconds
    // The audio filter chain, as libmpv's "af" option takes it.
    static QByteArray filterChain();
    // The pause a silencedetect log line reports once it has ended: its start and its length, in
    // seconds of the source ("silence_end: 10 | silence_duration: 4.00002").
    struct Pause {
        double start;
        double length;
    };
    static std::optional<Pause> parseLogLine(QByteArrayView text);

    // The filter starts over: after a load (at 0) or a seek (at its target), its clock restarts at
    // `origin` in the source's time.
    void restart(double origin);
    // A pause the filter has seen; pauses from the audio decoded before the last restart are ignored,
    // and a pause seen twice counts once.
    void addPause(Pause pause);
    // The source's time at `played`, a time on the filter's (shortened) clock.
    double sourceTime(double played) const;

private:
    struct Cut {
        double start;   // where the pause starts in the source
        double end;     // and where it ends
        double at;      // where the cut falls on the shortened clock
        double removed; // seconds of the source dropped there
    };
    double m_origin = 0;
    std::vector<Cut> m_cuts;
};
