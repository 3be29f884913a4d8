// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The name of a book's language in the interface's language, as the screens show it. LibriVox sends English
// names
// ("Spanish") and the Internet Archive ISO 639-2 codes ("spa"); both are understood, in any letter
// case. A value that is neither comes back as it was.
QString shownLanguageName(const QString& language);
