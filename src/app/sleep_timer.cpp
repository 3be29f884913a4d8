// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/sleep_timer.h"

#include <algorithm>
#include <utility>

SleepTimer::SleepTimer(Clock clock, Milliseconds tick, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    m_tick.setInterval(tick);
    connect(&m_tick, &QTimer::timeout, this, &SleepTimer::update);
}

void SleepTimer::start(Milliseconds length)
{
    m_mode = Mode::Deadline;
    m_deadline.setDeadline(m_clock.steadyMs() + length.count());
    m_tick.start();
    m_modeChanged = true;
    update();
}

void SleepTimer::startUntilChapterEnd(LeftInChapter leftInChapter)
{
    m_mode = Mode::ChapterEnd;
    m_leftInChapter = std::move(leftInChapter);
    m_tick.start();
    m_modeChanged = true;
    update();
}

void SleepTimer::extend(Milliseconds by)
{
    if (m_mode == Mode::Off)
        return;
    const qint64 end = m_mode == Mode::Deadline
                           ? m_deadline.deadline()
                           : m_clock.steadyMs() + remaining().value_or(Milliseconds(0)).count();
    m_mode = Mode::Deadline;
    m_deadline.setDeadline(end + by.count());
    m_modeChanged = true;
    update();
}

void SleepTimer::stop()
{
    const bool wasRunning = running();
    m_mode = Mode::Off;
    m_tick.stop();
    m_leftInChapter = {};
    setFade(1.0);
    m_shownSeconds = -1;
    if (wasRunning)
        emit changed();
}

std::optional<SleepTimer::Milliseconds> SleepTimer::remaining() const
{
    switch (m_mode) {
    case Mode::Deadline:
        return Milliseconds(std::max<qint64>(m_deadline.deadline() - m_clock.steadyMs(), 0));
    case Mode::ChapterEnd:
        return m_leftInChapter ? m_leftInChapter() : std::nullopt;
    case Mode::Off:
        break;
    }
    return std::nullopt;
}

void SleepTimer::update()
{
    const std::optional<Milliseconds> left = remaining();
    const Milliseconds fading = fadeLength;
    setFade(left ? std::clamp(double(left->count()) / double(fading.count()), 0.0, 1.0) : 1.0);
    if (m_mode == Mode::Deadline && left && *left <= Milliseconds(0)) {
        emit expired();
        stop();
        return;
    }
    const int seconds = left ? int((left->count() + 999) / 1000) : -1;
    if (seconds != m_shownSeconds || std::exchange(m_modeChanged, false)) {
        m_shownSeconds = seconds;
        emit changed();
    }
}

void SleepTimer::setFade(double fade)
{
    if (fade == m_fade)
        return;
    m_fade = fade;
    emit fadeChanged(fade);
}
