// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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
    // Who reads the chapter, as the catalogue names them, in its order; empty when it does not say.
    QStringList readers;

    // The storage JSON: the first 6 keys always, in a fixed order, absent fields as null; "sizeBytes"
    // and "readers" after them only when known, so records without them keep the form older versions
    // read.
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
