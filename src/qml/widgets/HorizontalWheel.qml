// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// Put inside a horizontal strip (a row of cards, a strip of chips): the mouse wheel over it moves the
// strip sideways, whichever way it turns (up or down, Shift+wheel, a tilted wheel, a touchpad's
// swipe), instead of scrolling the page around it. A strip whose content fits leaves the wheel to the
// page. It lies over the strip and takes nothing but the wheel.
Item {
    id: root

    required property Flickable view

    // How far one notch of a wheel (120 in angle units) moves the strip.
    readonly property real notch: 120
    readonly property bool scrollable: view.contentWidth + view.leftMargin + view.rightMargin > view.width

    // Over the view itself rather than inside its moving content.
    parent: view
    anchors.fill: parent

    // Moves the strip by the event's larger part; `upDown` tells which of the two handlers asks, so
    // that an event with both parts moves it once.
    function scroll(event: WheelEvent, upDown: bool) {
        const pixels = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0
        const sideways = pixels ? event.pixelDelta.x : event.angleDelta.x
        const vertical = pixels ? event.pixelDelta.y : event.angleDelta.y
        const mostlyVertical = Math.abs(vertical) > Math.abs(sideways)
        if (mostlyVertical !== upDown)
            return
        const delta = mostlyVertical ? vertical : sideways
        const step = pixels ? delta : delta / 120 * notch
        const least = view.originX - view.leftMargin
        const most = view.originX + view.contentWidth + view.rightMargin - view.width
        view.contentX = Math.max(least, Math.min(most, view.contentX - step))
    }

    // A handler sees only events with a part in its own direction.
    WheelHandler {
        target: null
        orientation: Qt.Vertical
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        enabled: root.scrollable
        onWheel: event => root.scroll(event, true)
    }

    WheelHandler {
        target: null
        orientation: Qt.Horizontal
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        enabled: root.scrollable
        onWheel: event => root.scroll(event, false)
    }
}
