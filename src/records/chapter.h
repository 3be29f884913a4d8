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

    // The storage JSON: all 6 keys in a fixed order, absent fields as null.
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
