// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QDeadlineTimer>
#include <functional>

// The time sources of playback, replaced in tests: a steady clock in milliseconds, the one
// QDeadlineTimer counts on, for deadlines; and the wall clock for how long ago something happened,
// which also counts the time the machine was suspended.
struct Clock {
    std::function<qint64()> steadyMs = [] { return QDeadlineTimer::current().deadline(); };
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};
