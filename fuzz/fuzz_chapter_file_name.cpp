// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file a downloaded chapter is written to, named from its id and the address of its audio,
// both from a catalogue answer. The input's first byte is the id's length in bytes; the id and then
// the address follow, as UTF-8. Whenever the download takes the id, the name must be one file in the
// book's folder.

#include "fuzz_support.h"
#include "services/download_service.h"

#include <QFile>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t idSize = std::min<size_t>(data[0], size - 1);
    Chapter chapter;
    chapter.id = fuzz::text(data + 1, idSize);
    chapter.audioUrl = fuzz::text(data + 1 + idSize, size - 1 - idSize);

    const QString name = DownloadService::chapterFileName(chapter);
    const QString extension = DownloadService::extensionOf(QUrl(chapter.audioUrl));
    fuzz::require(extension.isEmpty() || (extension.startsWith(QLatin1Char('.')) && extension.size() > 1),
                  "an extension is a dot and more");
    if (!DownloadService::isSafePathName(chapter.id))
        return 0;
    fuzz::require(name.startsWith(chapter.id), "the name starts with the chapter's id");
    fuzz::require(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."),
                  "the name is a file's");
    fuzz::require(std::none_of(name.cbegin(), name.cend(),
                               [](QChar c) {
                                   return c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                                          c.unicode() < 0x20 || c.unicode() == 0x7f ||
                                          c.category() == QChar::Other_Control;
                               }),
                  "the name holds no separator or control character");
    fuzz::require(QFile::encodeName(DownloadService::partialPath(name)).size() <= 255,
                  "the partial file's name fits a file system's");
    fuzz::require(DownloadService::isSafePathName(name), "the download takes the name");
    return 0;
}
