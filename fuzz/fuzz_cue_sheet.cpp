// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A cue sheet found beside an audio file on the device, as playback reads its tracks.

#include "fuzz_support.h"
#include "services/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray sheet = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype tracks = 0;
    for (const cue::SheetFile& file : cue::parse(sheet)) {
        tracks += file.tracks.size();
        for (const ChapterMark& mark : file.tracks)
            fuzz::require(mark.start.count() >= 0, "a track starts within its file");
    }
    fuzz::require(tracks <= cue::maxTracks, "a sheet gives a bounded number of tracks");
    return 0;
}
