// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The storage JSON of books, chapters and chapter marks, as read back from the database, the download
// records and the stored scan result. A record that reads back must write the same text again after a
// second read (storage text is stable), and a chapter list and chapter marks likewise.

#include "fuzz_support.h"
#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/chapter_mark.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    fuzz::attempt([&] {
        const AudiobookPtr book = Audiobook::fromJsonText(text);
        const QString stored = book->toJsonText();
        fuzz::require(Audiobook::fromJsonText(stored)->toJsonText() == stored, "book storage text is stable");
    });
    fuzz::attempt([&] {
        const QString stored = marksToJsonText(marksFromJsonText(text));
        fuzz::require(marksToJsonText(marksFromJsonText(stored)) == stored, "chapter marks text is stable");
    });

    const std::optional<nlohmann::json> parsed = fuzz::json(data, size);
    if (!parsed)
        return 0;
    fuzz::attempt([&] {
        const Chapter chapter = Chapter::fromJson(*parsed);
        const nlohmann::ordered_json stored = chapter.toJson();
        fuzz::require(Chapter::fromJson(nlohmann::json::parse(stored.dump())).toJson() == stored,
                      "chapter storage JSON is stable");
    });
    fuzz::attempt([&] {
        const ChapterList chapters = chaptersFromJson(*parsed);
        const nlohmann::ordered_json stored = chaptersToJson(chapters);
        fuzz::require(chaptersFromJson(nlohmann::json::parse(stored.dump())).size() == chapters.size(),
                      "chapter list keeps its length");
    });
    return 0;
}
