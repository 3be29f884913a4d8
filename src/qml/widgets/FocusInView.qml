// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// Scrolls `flickable` so that the item with the keyboard focus, when it lies inside it, is in view:
// Tab never leaves the focus on a control the page has scrolled out of sight.
Item {
    id: root

    required property Flickable flickable
    // Room kept between the focused item and the flickable's edge.
    property real margin: 8
    readonly property Item focused: Window.activeFocusItem

    onFocusedChanged: {
        if (!focused)
            return
        let inside = false
        for (let at = focused.parent; at && !inside; at = at.parent)
            inside = at === flickable.contentItem
        if (!inside)
            return
        const top = focused.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + focused.height
        const view = flickable
        const highest = view.originY
        const lowest = Math.max(highest, view.originY + view.contentHeight - view.height)
        if (top - margin < view.contentY)
            view.contentY = Math.max(highest, top - margin)
        else if (bottom + margin > view.contentY + view.height)
            view.contentY = Math.min(lowest, bottom + margin - view.height)
    }
}
