// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// Put inside a horizontal strip (a row of cards, a strip of chips): the mouse wheel turned up or down
// over it (Shift+wheel too) moves the strip sideways instead of scrolling the page around it. A
// tilted wheel or a touchpad's sideways swipe the strip takes by itself, as any horizontal list does;
// a touchpad swipe that is partly sideways moves it by its sideways part. A strip whose content fits
// leaves the wheel to the page.
WheelHandler {
    id: handler

    required property Flickable view

    // How far one notch of a wheel (120 in angle units) moves the strip.
    readonly property real notch: 120

    // Follows the view rather than the item the handler happens to sit on (a list puts it into its
    // content item, which moves with the content).
    parent: view
    target: null
    // Only events that turn up or down; the strip's own handling has the purely sideways ones.
    orientation: Qt.Vertical
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    enabled: view.contentWidth + view.leftMargin + view.rightMargin > view.width

    onWheel: event => {
        const pixels = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0
        const sideways = pixels ? event.pixelDelta.x : event.angleDelta.x
        const upDown = pixels ? event.pixelDelta.y : event.angleDelta.y
        // A swipe mostly sideways moves by its sideways part; anything else by its up/down part.
        const delta = Math.abs(sideways) >= Math.abs(upDown) ? sideways : upDown
        const step = pixels ? delta : delta / 120 * handler.notch
        const least = view.originX - view.leftMargin
        const most = view.originX + view.contentWidth + view.rightMargin - view.width
        view.contentX = Math.max(least, Math.min(most, view.contentX - step))
        event.accepted = true
    }
}
