// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared pieces of the fuzz targets. A reader may refuse its input only by throwing Failure: any
// other exception escapes the target and libFuzzer reports it as a crash, as it does for a broken
// invariant (`require`).

#include "records/failure.h"
#include "records/json_fields.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

namespace fuzz {

inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder for the files a target writes, removed at exit: in memory where there is a
// shared-memory file system, as the target writes one for every input.
inline QString scratchFolder()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/quillora-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/quillora-fuzz-XXXXXX"));
    return dir.path();
}

// The input parsed as JSON the way the stores parse their texts; nothing when they would refuse it.
inline std::optional<nlohmann::json> json(const uint8_t* data, size_t size)
{
    try {
        nlohmann::json parsed =
            json_fields::parseText(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!parsed.is_discarded())
            return parsed;
    } catch (const Failure&) {
    }
    return std::nullopt;
}

// Runs `step`, letting only a Failure through as an expected refusal. Gives whether it succeeded.
template <class Step> bool attempt(Step&& step)
{
    try {
        step();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// Every object of the array under `key` of `object`, when there is such an array.
template <class Visit> void eachObjectIn(const nlohmann::json& object, const char* key, Visit&& visit)
{
    if (!object.is_object())
        return;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return;
    for (const nlohmann::json& element : *found)
        if (element.is_object())
            visit(element);
}

} // namespace fuzz
