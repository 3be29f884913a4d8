// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

struct Chapter {
    QString id;
    QString title;
    QString audioUrl;
    std::optional<qint64> durationSecs;
    std::optional<qint64> sectionNumber;
    std::optional<QString> localPath;
    // The file's size in bytes as its catalogue gives it, so a download knows what to expect.
    std::optional<qint64> sizeBytes;

    // The storage JSON: the first 6 keys always, in a fixed order, absent fields as null; "sizeBytes"
    // after them only when the size is known, so records without one keep the form older versions read.
    nlohmann::ordered_json toJson() const;
    // Reads the storage JSON; throws Failure when a key has the wrong kind.
    static Chapter fromJson(const nlohmann::json& object);
};

using ChapterList = QList<Chapter>;

// A JSON array of chapters' storage objects, and back.
nlohmann::ordered_json chaptersToJson(const ChapterList& chapters);
ChapterList chaptersFromJson(const nlohmann::json& array);
// The same as compact stored text; reading throws Failure when the text is not such an array.
QString chaptersToJsonText(const ChapterList& chapters);
ChapterList chaptersFromJsonText(const QString& text);
