// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

enum class AudiobookSource { librivox, downloaded };

struct Audiobook;
// A book's identity is its record object: two pointers are the same book only when they are equal.
using AudiobookPtr = std::shared_ptr<const Audiobook>;

struct Audiobook {
    QString id;
    QString title;
    std::optional<QString> author;
    std::optional<QString> description;
    std::optional<QString> language;
    std::optional<QString> coverUrl;
    std::optional<qint64> totalTimeSecs;
    std::optional<QString> totalTimeFormatted;
    AudiobookSource source = AudiobookSource::librivox;
    std::optional<QString> archiveIdentifier;
    std::optional<QString> librivoxUrl;
    std::optional<QString> zipUrl;
    std::optional<QString> rssUrl;
    QStringList genres; // implicitly shared, so copies of a record share one list
    // Who reads each of the catalogue's sections, in its order, as a LibriVox listing names them;
    // empty when it does not say. Chapters played from elsewhere (the Internet Archive's item) take
    // their readers from it.
    QList<QStringList> sectionReaders;

    // The storage JSON: all 14 keys in a fixed order, absent fields as null; "sectionReaders" after
    // them only when known, so records without them keep the form older versions read.
    nlohmann::ordered_json toJson() const;
    // Reads the storage JSON; throws Failure when a key has the wrong kind.
    static AudiobookPtr fromJson(const nlohmann::json& object);
    // The compact storage text used by every store.
    QString toJsonText() const;
    static AudiobookPtr fromJsonText(const QString& text);

    // A new record with cover and duration replaced where a new value is given.
    AudiobookPtr copyWith(std::optional<QString> newCoverUrl, std::optional<qint64> newTotalTimeSecs) const;

    bool isLocal() const { return id.startsWith(QStringLiteral("local_")); }
};

template <class... Args> AudiobookPtr makeAudiobook(Args&&... args)
{
    return std::make_shared<const Audiobook>(std::forward<Args>(args)...);
}

QString sourceName(AudiobookSource source);
