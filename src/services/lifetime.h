// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"

#include <QCoroTask>
#include <memory>
#include <type_traits>

// A token that expires with the object holding it, for steps that can end after their owner is
// destroyed: at teardown the database and the network outlive the services that wait on them.
using Lifetime = std::shared_ptr<const bool>;
inline Lifetime makeLifetime()
{
    return std::make_shared<const bool>(true);
}

// Awaits `step`; when the owner of `lifetime` was destroyed meanwhile, raises instead of handing
// back a value, so the awaiting code never touches the destroyed owner.
template <class T> QCoro::Task<T> unlessDestroyed(std::weak_ptr<const bool> lifetime, QCoro::Task<T> step)
{
    const auto gone = [] {
        return Failure::of(Failure::Kind::Cancelled, QStringLiteral("el servicio se cerró"));
    };
    if constexpr (std::is_void_v<T>) {
        co_await std::move(step);
        if (lifetime.expired())
            throw gone();
    } else {
        T value = co_await std::move(step);
        if (lifetime.expired())
            throw gone();
        co_return value;
    }
}
