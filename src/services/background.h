// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <functional>
#include <memory>

// Runs `work` on a thread of its own, so the caller's thread never waits on the disk; the awaiting
// coroutine gets its value or its failure.
template <class T> QCoro::Task<T> inBackground(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    QThread* thread = QThread::create([promise, work = std::move(work)] {
        promise->start();
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    if constexpr (std::is_void_v<T>)
        co_await future;
    else
        co_return co_await future;
}
