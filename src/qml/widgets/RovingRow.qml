// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// A horizontal list that is one Tab stop: Tab gives the focus to its current item (the first at the
// start, then the one last focused), the arrow keys move the focus along the row and Home and End to
// its ends, scrolling the item into view. Delegates bind `focus: ListView.isCurrentItem` and take no
// Tab focus of their own.
ListView {
    id: row

    orientation: ListView.Horizontal
    activeFocusOnTab: true
    keyNavigationEnabled: false

    // Gives the keyboard focus to the item at `index`, within the row's ends.
    function focusItem(index: int) {
        if (count === 0)
            return
        const next = Math.max(0, Math.min(count - 1, index))
        positionViewAtIndex(next, ListView.Contain)
        // Focused before it becomes current, so that it takes the focus as from the keyboard (and
        // shows the ring), not as the current item of a list that has the focus.
        const item = itemAtIndex(next)
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason)
        currentIndex = next
    }

    // The index a key moves the focus to, or -1 for a key the row leaves alone.
    function target(key: int, modifiers: int): int {
        if (modifiers !== Qt.NoModifier && modifiers !== Qt.KeypadModifier)
            return -1
        const forward = effectiveLayoutDirection === Qt.RightToLeft ? -1 : 1
        switch (key) {
        case Qt.Key_Left:
            return currentIndex - forward
        case Qt.Key_Right:
            return currentIndex + forward
        case Qt.Key_Home:
            return 0
        case Qt.Key_End:
            return count - 1
        }
        return -1
    }

    // Taken before the playback keys' shortcuts, which the arrows are everywhere else.
    Keys.onShortcutOverride: event => event.accepted = target(event.key, event.modifiers) >= 0
    Keys.onPressed: event => {
        const index = target(event.key, event.modifiers)
        if (index < 0)
            return
        event.accepted = true
        focusItem(index)
    }
}
