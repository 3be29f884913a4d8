// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/clock.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

// The sleep timer: a countdown to a deadline, or to the end of the current chapter, that fades the
// volume out over its last seconds. The time left is read from a deadline on the steady clock, so a
// busy or stalled event loop does not stretch it; the tick only refreshes the countdown and the fade.
class SleepTimer : public QObject {
    Q_OBJECT

public:
    using Milliseconds = std::chrono::milliseconds;
    // The time left in the chapter at the current speed; none while unknown.
    using LeftInChapter = std::function<std::optional<Milliseconds>()>;

    static constexpr std::chrono::seconds fadeLength{30};

    SleepTimer(Clock clock, Milliseconds tick, QObject* parent = nullptr);

    // Counts down `length` from now.
    void start(Milliseconds length);
    // Runs until the chapter ends, which the player reports by calling stop().
    void startUntilChapterEnd(LeftInChapter leftInChapter);
    // Moves the end `by` later; a timer until the chapter's end becomes one to a deadline that much
    // after it.
    void extend(Milliseconds by);
    // Stops without expiring; the fade is undone.
    void stop();

    bool running() const { return m_mode != Mode::Off; }
    bool untilChapterEnd() const { return m_mode == Mode::ChapterEnd; }
    // Whole seconds left, rounded up; -1 when off or unknown.
    int remainingSeconds() const { return m_shownSeconds; }
    // The volume factor, 1 until the last fadeLength, then down to 0.
    double fade() const { return m_fade; }

signals:
    // Running, the mode or the seconds shown changed.
    void changed();
    void fadeChanged(double fade);
    // The deadline passed. The fade stays at 0 until the timer is stopped, so whoever pauses on it
    // does so before the volume comes back.
    void expired();

private:
    enum class Mode { Off, Deadline, ChapterEnd };

    std::optional<Milliseconds> remaining() const;
    void update();
    void setFade(double fade);

    Clock m_clock;
    QTimer m_tick;
    Mode m_mode = Mode::Off;
    QDeadlineTimer m_deadline;
    LeftInChapter m_leftInChapter;
    int m_shownSeconds = -1;
    // The next update announces a change even when the seconds shown stay.
    bool m_modeChanged = false;
    double m_fade = 1.0;
};
