// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The audio filters libmpv plays through, as its "af" list. In this order: skipping silence (which
// must see the pauses as recorded), mixing both channels into each ear, and the loudness leveller
// last, so that its peak limit holds for what is heard; libmpv applies the volume after all of them.
struct AudioFilters {
    bool skipSilence = false;
    bool mono = false;
    bool leveller = false;
    // The leveller's loudness target as a factor on its usual one: the volume above the source's own
    // level (the boost), raised under the leveller's peak limit instead of after it.
    double levelGain = 1.0;

    // The "af" list; empty for none.
    QByteArray chain() const;
    // The leveller's label in the list, for libmpv's "af-command".
    static constexpr const char* levellerLabel = "level";
    // The leveller's target level (its "r" option, a root mean square) for `gain`.
    static QByteArray levellerTarget(double gain);
};
