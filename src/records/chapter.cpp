// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/chapter.h"

#include "records/json_fields.h"

using namespace json_fields;

nlohmann::ordered_json Chapter::toJson() const
{
    nlohmann::ordered_json object;
    object["id"] = toStd(id);
    object["title"] = toStd(title);
    object["audioUrl"] = toStd(audioUrl);
    object["durationSecs"] = nullable(durationSecs);
    object["sectionNumber"] = nullable(sectionNumber);
    object["localPath"] = nullable(localPath);
    if (sizeBytes)
        object["sizeBytes"] = *sizeBytes;
    if (!readers.isEmpty()) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const QString& reader : readers)
            names.push_back(toStd(reader));
        object["readers"] = std::move(names);
    }
    return object;
}

Chapter Chapter::fromJson(const nlohmann::json& object)
{
    Chapter chapter;
    chapter.id = requiredString(object, "id");
    chapter.title = requiredString(object, "title");
    chapter.audioUrl = requiredString(object, "audioUrl");
    chapter.durationSecs = optionalInteger(object, "durationSecs");
    chapter.sectionNumber = optionalInteger(object, "sectionNumber");
    chapter.localPath = optionalString(object, "localPath");
    chapter.sizeBytes = optionalInteger(object, "sizeBytes");
    if (const Json* readers = member(object, "readers"); readers && !readers->is_null()) {
        if (!readers->is_array())
            throw Failure::of(Failure::Kind::MalformedAnswer,
                              QStringLiteral("\"readers\" debe ser una lista o null"));
        for (const Json& reader : *readers) {
            if (!reader.is_string())
                throw Failure::of(Failure::Kind::MalformedAnswer,
                                  QStringLiteral("cada elemento de \"readers\" debe ser un texto"));
            chapter.readers.append(toQString(reader.get_ref<const std::string&>()));
        }
    }
    return chapter;
}

nlohmann::ordered_json chaptersToJson(const ChapterList& chapters)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Chapter& chapter : chapters)
        array.push_back(chapter.toJson());
    return array;
}

ChapterList chaptersFromJson(const nlohmann::json& array)
{
    if (!array.is_array())
        throw Failure::of(Failure::Kind::MalformedAnswer,
                          QStringLiteral("se esperaba una lista de capítulos"));
    ChapterList chapters;
    for (const auto& element : array)
        chapters.append(Chapter::fromJson(element));
    return chapters;
}

QString chaptersToJsonText(const ChapterList& chapters)
{
    // Written directly, the same text as compactText(chaptersToJson(chapters)) at a fraction of its
    // cost: a device scan writes the chapters of thousands of files at once.
    QString text;
    qsizetype size = 2;
    for (const Chapter& chapter : chapters) {
        size += 100 + chapter.id.size() + chapter.title.size() + chapter.audioUrl.size() +
                (chapter.localPath ? chapter.localPath->size() : 0);
        for (const QString& reader : chapter.readers)
            size += 3 + reader.size();
    }
    text.reserve(size);
    text.append(QLatin1Char('['));
    for (const Chapter& chapter : chapters) {
        if (&chapter != &chapters.first())
            text.append(QLatin1Char(','));
        text.append(QLatin1String("{\"id\":"));
        appendString(text, chapter.id);
        text.append(QLatin1String(",\"title\":"));
        appendString(text, chapter.title);
        text.append(QLatin1String(",\"audioUrl\":"));
        appendString(text, chapter.audioUrl);
        text.append(QLatin1String(",\"durationSecs\":"));
        appendInteger(text, chapter.durationSecs);
        text.append(QLatin1String(",\"sectionNumber\":"));
        appendInteger(text, chapter.sectionNumber);
        text.append(QLatin1String(",\"localPath\":"));
        if (chapter.localPath)
            appendString(text, *chapter.localPath);
        else
            text.append(QLatin1String("null"));
        if (chapter.sizeBytes) {
            text.append(QLatin1String(",\"sizeBytes\":"));
            appendInteger(text, chapter.sizeBytes);
        }
        if (!chapter.readers.isEmpty()) {
            text.append(QLatin1String(",\"readers\":["));
            for (const QString& reader : chapter.readers) {
                if (&reader != &chapter.readers.first())
                    text.append(QLatin1Char(','));
                appendString(text, reader);
            }
            text.append(QLatin1Char(']'));
        }
        text.append(QLatin1Char('}'));
    }
    text.append(QLatin1Char(']'));
    return text;
}

ChapterList chaptersFromJsonText(const QString& text)
{
    const nlohmann::json parsed = parseText(toStd(text));
    if (parsed.is_discarded())
        throw Failure::of(Failure::Kind::MalformedAnswer, QStringLiteral("JSON no válido"));
    return chaptersFromJson(parsed);
}
