// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The position slider of the loaded chapter with the elapsed and total time under it. It shows what
// the playback service reports and seeks the service on every move of the thumb; until the engine
// knows the chapter's length the slider is disabled at its start. The thumb follows the position as
// often as it moves by a pixel, the times once a second.
Column {
    id: root

    // Whole milliseconds; the service reports -1 while the length is unknown.
    readonly property real position: Math.max(0, Player.position)
    readonly property real duration: Math.max(0, Player.duration)

    AppSlider {
        id: slider
        objectName: "seekSlider"

        readonly property real shown: root.duration > 0 ? Math.min(Math.max(0, Player.seekBarPosition),
                                                                   root.duration) : 0

        width: root.width
        leftPadding: AppTheme.smallGap
        rightPadding: AppTheme.smallGap
        from: 0
        to: root.duration > 0 ? root.duration : 1
        enabled: root.duration > 0
        Accessible.name: qsTr("Posición en el capítulo")
        Accessible.description: qsTr("%1 de %2").arg(Format.clock(root.position)).arg(Format.clock(root.duration))
        // Dragging sets the value; every report of the service puts it back on the service's position.
        onMoved: Player.seek(Math.trunc(value))
        // The arrow keys on the focused slider skip by the chosen amounts, as the playback keys do
        // elsewhere.
        Keys.onLeftPressed: Player.skipBack()
        Keys.onRightPressed: Player.skipForward()

        Binding {
            target: slider
            property: "value"
            value: slider.shown
        }
    }

    Binding {
        target: Player
        property: "seekBarWidth"
        value: slider.availableWidth
        when: root.visible
    }

    Item {
        width: root.width
        height: elapsed.implicitHeight

        Text {
            id: elapsed
            objectName: "elapsedTime"
            x: AppTheme.largeGap
            text: Format.clock(root.position)
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.captionSize
            Accessible.ignored: true
        }

        Text {
            objectName: "totalTime"
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.largeGap
            text: Format.clock(root.duration)
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.captionSize
            Accessible.ignored: true
        }
    }
}
