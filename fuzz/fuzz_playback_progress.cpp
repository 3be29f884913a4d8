// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The saved listening position ("progress_" + book id). A record that reads back must read back
// the same again from the text it writes.

#include "fuzz_support.h"
#include "records/playback_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    fuzz::attempt([&] {
        const PlaybackProgress progress = PlaybackProgress::fromJsonText(text);
        const QString stored = progress.toJsonText();
        const PlaybackProgress again = PlaybackProgress::fromJsonText(stored);
        fuzz::require(again.bookId == progress.bookId && again.chapterIndex == progress.chapterIndex &&
                          again.positionMs == progress.positionMs,
                      "progress fields survive a write and a read");
        fuzz::require(again.updatedAt.has_value() == progress.updatedAt.has_value(),
                      "a written time stamp reads back");
        fuzz::require(again.toJsonText() == stored, "progress storage text is stable");
    });
    // The lenient time stamp reader on its own: whatever it accepts, it accepts again as written.
    if (const std::optional<QDateTime> time = parseDateTimeText(text)) {
        fuzz::require(time->isValid(), "an accepted time is valid");
        const std::optional<QDateTime> again = parseDateTimeText(localDateTimeText(*time));
        fuzz::require(again.has_value(), "a written time reads back");
    }
    return 0;
}
