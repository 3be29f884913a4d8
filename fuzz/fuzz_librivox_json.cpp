// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// LibriVox answers: the body decoded and parsed as the client does, then every element of "books"
// and "sections" mapped into records (and the top-level object itself, so that single records are
// reached quickly). Every record made must survive its own storage JSON unchanged.

#include "fuzz_support.h"
#include "services/http_client.h"
#include "services/librivox_api.h"

namespace {

void mapBook(const nlohmann::json& object)
{
    fuzz::attempt([&] {
        const AudiobookPtr book = audiobookFromLibrivoxJson(object);
        const QString stored = book->toJsonText();
        fuzz::require(Audiobook::fromJsonText(stored)->toJsonText() == stored,
                      "a mapped book survives its storage JSON");
    });
}

void mapChapter(const nlohmann::json& object)
{
    fuzz::attempt([&] {
        const Chapter chapter = chapterFromLibrivoxJson(object);
        const nlohmann::ordered_json stored = chapter.toJson();
        fuzz::require(Chapter::fromJson(nlohmann::json::parse(stored.dump())).toJson() == stored,
                      "a mapped chapter survives its storage JSON");
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpResponse response;
    response.status = 200;
    response.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    response.contentType = "application/json";
    nlohmann::json answer;
    if (!fuzz::attempt([&] { answer = http::parseJsonObject(response); }))
        return 0;
    mapBook(answer);
    mapChapter(answer);
    fuzz::eachObjectIn(answer, "books", mapBook);
    fuzz::eachObjectIn(answer, "sections", mapChapter);
    if (const auto url = answer.find("url_iarchive"); url != answer.end() && url->is_string())
        archiveIdentifierFromUrl(json_fields::toQString(url->get<std::string>()));
    return 0;
}
