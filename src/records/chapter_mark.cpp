// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/chapter_mark.h"

#include "records/failure.h"
#include "records/json_fields.h"

#include <map>

using namespace json_fields;

QString marksToJsonText(const MarksByFile& marks)
{
    // Sorted by file, so equal marks give equal text.
    std::map<QString, const ChapterMarks*> files;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        if (!it->isEmpty())
            files.emplace(it.key(), &it.value());
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [file, fileMarks] : files) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const ChapterMark& mark : *fileMarks)
            array.push_back({{"title", toStd(mark.title)}, {"startUs", qint64(mark.start.count())}});
        object[toStd(file)] = std::move(array);
    }
    return compactText(object);
}

MarksByFile marksFromJsonText(const QString& text)
{
    const Json object = parseObject(text);
    MarksByFile marks;
    for (const auto& [file, array] : object.items()) {
        if (!array.is_array())
            throw Failure::of(Failure::Kind::MalformedAnswer,
                              QStringLiteral("se esperaba una lista de marcas de capítulo"));
        ChapterMarks fileMarks;
        for (const Json& element : array) {
            const std::optional<qint64> start = optionalInteger(element, "startUs");
            if (!start || *start < 0)
                throw Failure::of(Failure::Kind::MalformedAnswer,
                                  QStringLiteral("una marca de capítulo no tiene \"startUs\""));
            fileMarks.append(
                {optionalString(element, "title").value_or(QString()), std::chrono::microseconds(*start)});
        }
        marks.insert(toQString(file), fileMarks);
    }
    return marks;
}
