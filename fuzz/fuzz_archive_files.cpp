// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// An item's "files" turned into chapters and a cover address. The chapters must be numbered 1..n
// with ids "<identifier>-<i>", and every address must lie under the item's download address.

#include "fuzz_support.h"
#include "services/archive_api.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<nlohmann::json> parsed = fuzz::json(data, size);
    if (!parsed)
        return 0;
    // A metadata answer gives its "files"; anything else is taken as the files value itself.
    nlohmann::json files = *parsed;
    if (parsed->is_object())
        if (const auto found = parsed->find("files"); found != parsed->end())
            files = *found;

    static const QUrl base(QStringLiteral("https://archive.example"));
    static const QString identifier = QStringLiteral("libro_1010_librivox");
    static const QString downloads = QStringLiteral("https://archive.example/download/libro_1010_librivox/");
    fuzz::attempt([&] {
        const ChapterList chapters = chaptersFromArchiveFiles(files, identifier, base);
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            const Chapter& chapter = chapters[i];
            fuzz::require(chapter.id == identifier + QLatin1Char('-') + QString::number(i),
                          "chapter ids count up");
            fuzz::require(chapter.sectionNumber == i + 1, "section numbers count up from 1");
            fuzz::require(chapter.audioUrl.startsWith(downloads), "audio lies under the item's downloads");
            fuzz::require(QUrl(chapter.audioUrl, QUrl::StrictMode).isValid(), "audio address is a valid URL");
            fuzz::require(!chapter.durationSecs || *chapter.durationSecs >= 0, "no negative duration");
        }
    });
    fuzz::attempt([&] {
        if (const std::optional<QString> cover = coverFromArchiveFiles(files, identifier, base))
            fuzz::require(cover->startsWith(downloads), "cover lies under the item's downloads");
    });
    if (parsed->is_string())
        fuzz::attempt([&] {
            const QString text = json_fields::toQString(parsed->get<std::string>());
            ArchiveApi::cleanFileName(text);
            if (const std::optional<qint64> seconds = ArchiveApi::lengthSeconds(text))
                fuzz::require(*seconds >= 0, "no negative length");
        });
    return 0;
}
