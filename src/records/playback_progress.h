// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The saved listening position of one book.
struct PlaybackProgress {
    QString bookId;
    qint64 chapterIndex = 0;
    qint64 positionMs = 0; // inside the chapter, from its start
    std::optional<QDateTime> updatedAt;

    // The storage JSON: "bookId", "chapterIndex", "positionMs", "updatedAt" in that order.
    nlohmann::ordered_json toJson() const;
    // Reads the storage JSON. Missing or null integers read as 0; an "updatedAt" text that is not a
    // date reads as none. Throws Failure when a key holds a value of the wrong kind.
    static PlaybackProgress fromJson(const nlohmann::json& object);

    QString toJsonText() const;
    // Also throws Failure when the text is not a JSON object.
    static PlaybackProgress fromJsonText(const QString& text);
};

// A local date-time as ISO-8601 text without a zone: "2024-05-01T09:30:15.250", with three more digits
// of microseconds only when they are not zero.
QString localDateTimeText(const QDateTime& time);
// Reads a date-time text leniently: a date alone, "T" or a space before the time, optional seconds and
// fraction, an optional zone ("Z" or an offset; such times are turned into local time). Out-of-range
// fields carry over into the next unit. Anything else gives none.
std::optional<QDateTime> parseDateTimeText(const QString& text);
