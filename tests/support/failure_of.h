// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"
#include "services/sync_wait.h"

#include <QCoroTask>
#include <chrono>
#include <optional>

// The Failure a task ended with; nothing when it ended without one. Anything else it throws (a
// task that does not finish in time) goes on to the test.
template <class T>
std::optional<Failure> failureOf(QCoro::Task<T> task,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    try {
        syncWait(std::move(task), limit);
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}
