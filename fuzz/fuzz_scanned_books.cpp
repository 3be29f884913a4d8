// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A scanned book's stored chapter list, as the record store hands it back.

#include "fuzz_support.h"
#include "services/local_library_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    fuzz::attempt([&] { LocalLibraryService::scannedChaptersFromText(text); });
    return 0;
}
