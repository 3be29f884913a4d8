// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// A menu as the app draws them: flat, on the raised surface, as wide as its longest entry so that no
// entry is cut short.
Menu {
    id: root

    width: {
        let widest = implicitWidth
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    // Drawn flat: the style's elevated one needs effects not every renderer has.
    background: Rectangle {
        implicitWidth: 240
        radius: 4
        color: AppTheme.raisedSurface
    }
}
