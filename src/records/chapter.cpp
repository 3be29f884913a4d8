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
    return compactText(chaptersToJson(chapters));
}

ChapterList chaptersFromJsonText(const QString& text)
{
    const nlohmann::json parsed = parseText(toStd(text));
    if (parsed.is_discarded())
        throw Failure::of(Failure::Kind::MalformedAnswer, QStringLiteral("JSON no válido"));
    return chaptersFromJson(parsed);
}
