// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Templates as T
import Quillora

// Keys for the loaded book: Space plays or pauses, Left and Right move back or ahead by the amounts
// chosen in the settings. A text field keeps these keys while it has the focus, a control focused
// from the keyboard keeps Space (it activates the control), and a focused slider keeps the arrows, as
// a row of cards or chips does (it takes them before these shortcuts).
Item {
    id: root

    readonly property Item focusItem: Window.activeFocusItem
    readonly property bool focusTakesSpace: focusItem instanceof T.Control && (focusItem as T.Control).visualFocus
    readonly property bool focusTakesArrows: focusItem instanceof T.Slider || focusItem instanceof T.TextField

    Shortcut {
        sequence: "Space"
        enabled: root.enabled && !root.focusTakesSpace
        onActivated: Player.togglePlayPause()
    }

    Shortcut {
        sequence: "Left"
        enabled: root.enabled && !root.focusTakesArrows
        onActivated: Player.skipBack()
    }

    Shortcut {
        sequence: "Right"
        enabled: root.enabled && !root.focusTakesArrows
        onActivated: Player.skipForward()
    }
}
