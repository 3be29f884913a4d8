// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Internet Archive search answers: the body decoded and parsed as the client does, then every
// document of "response"/"docs" (and the top-level object itself) mapped into a book, which must
// survive its own storage JSON unchanged.

#include "fuzz_support.h"
#include "services/archive_api.h"
#include "services/http_client.h"

namespace {

void mapDocument(const nlohmann::json& document)
{
    fuzz::attempt([&] {
        const AudiobookPtr book = audiobookFromArchiveJson(document);
        const QString stored = book->toJsonText();
        fuzz::require(Audiobook::fromJsonText(stored)->toJsonText() == stored,
                      "a mapped book survives its storage JSON");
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
    mapDocument(answer);
    if (const auto inner = answer.find("response"); inner != answer.end())
        fuzz::eachObjectIn(*inner, "docs", mapDocument);
    return 0;
}
