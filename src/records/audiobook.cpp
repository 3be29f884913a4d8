// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/audiobook.h"

#include "records/json_fields.h"

#include <algorithm>

using namespace json_fields;

QString sourceName(AudiobookSource source)
{
    return source == AudiobookSource::downloaded ? QStringLiteral("downloaded") : QStringLiteral("librivox");
}

nlohmann::ordered_json Audiobook::toJson() const
{
    nlohmann::ordered_json genreArray = nlohmann::ordered_json::array();
    for (const QString& genre : genres)
        genreArray.push_back(toStd(genre));

    nlohmann::ordered_json object;
    object["id"] = toStd(id);
    object["title"] = toStd(title);
    object["author"] = nullable(author);
    object["description"] = nullable(description);
    object["language"] = nullable(language);
    object["coverUrl"] = nullable(coverUrl);
    object["totalTimeSecs"] = nullable(totalTimeSecs);
    object["totalTimeFormatted"] = nullable(totalTimeFormatted);
    object["source"] = toStd(sourceName(source));
    object["archiveIdentifier"] = nullable(archiveIdentifier);
    object["librivoxUrl"] = nullable(librivoxUrl);
    object["zipUrl"] = nullable(zipUrl);
    object["rssUrl"] = nullable(rssUrl);
    object["genres"] = std::move(genreArray);
    const bool namesReaders = std::any_of(sectionReaders.begin(), sectionReaders.end(),
                                          [](const QStringList& readers) { return !readers.isEmpty(); });
    if (namesReaders) {
        nlohmann::ordered_json sections = nlohmann::ordered_json::array();
        for (const QStringList& readers : sectionReaders) {
            nlohmann::ordered_json names = nlohmann::ordered_json::array();
            for (const QString& reader : readers)
                names.push_back(toStd(reader));
            sections.push_back(std::move(names));
        }
        object["sectionReaders"] = std::move(sections);
    }
    return object;
}

AudiobookPtr Audiobook::fromJson(const nlohmann::json& object)
{
    Audiobook book;
    book.id = requiredString(object, "id");
    book.title = requiredString(object, "title");
    book.author = optionalString(object, "author");
    book.description = optionalString(object, "description");
    book.language = optionalString(object, "language");
    book.coverUrl = optionalString(object, "coverUrl");
    book.totalTimeSecs = optionalInteger(object, "totalTimeSecs");
    book.totalTimeFormatted = optionalString(object, "totalTimeFormatted");
    const Json* source = member(object, "source");
    book.source = source && source->is_string() && source->get_ref<const std::string&>() == "downloaded"
                      ? AudiobookSource::downloaded
                      : AudiobookSource::librivox;
    book.archiveIdentifier = optionalString(object, "archiveIdentifier");
    book.librivoxUrl = optionalString(object, "librivoxUrl");
    book.zipUrl = optionalString(object, "zipUrl");
    book.rssUrl = optionalString(object, "rssUrl");
    if (const Json* genres = member(object, "genres"); genres && !genres->is_null()) {
        if (!genres->is_array())
            throw Failure::of(Failure::Kind::MalformedAnswer,
                              QStringLiteral("\"genres\" debe ser una lista o null"));
        for (const Json& genre : *genres)
            book.genres.append(textForm(genre));
    }
    if (const Json* sections = member(object, "sectionReaders"); sections && !sections->is_null()) {
        const Failure malformed =
            Failure::of(Failure::Kind::MalformedAnswer,
                        QStringLiteral("\"sectionReaders\" debe ser una lista de listas de textos"));
        if (!sections->is_array())
            throw malformed;
        for (const Json& section : *sections) {
            if (!section.is_array())
                throw malformed;
            QStringList readers;
            for (const Json& reader : section) {
                if (!reader.is_string())
                    throw malformed;
                readers.append(toQString(reader.get_ref<const std::string&>()));
            }
            book.sectionReaders.append(readers);
        }
    }
    return makeAudiobook(std::move(book));
}

QString Audiobook::toJsonText() const
{
    return compactText(toJson());
}

AudiobookPtr Audiobook::fromJsonText(const QString& text)
{
    return fromJson(parseObject(text));
}

AudiobookPtr Audiobook::copyWith(std::optional<QString> newCoverUrl,
                                 std::optional<qint64> newTotalTimeSecs) const
{
    Audiobook copy = *this;
    if (newCoverUrl)
        copy.coverUrl = std::move(newCoverUrl);
    if (newTotalTimeSecs)
        copy.totalTimeSecs = newTotalTimeSecs;
    return makeAudiobook(std::move(copy));
}
