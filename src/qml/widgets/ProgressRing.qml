// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// A small spinning ring for work of unknown length: three quarters of a circle turning once a second.
Item {
    id: root

    property real lineWidth: 2
    property color color: AppTheme.accent
    property bool running: true

    implicitWidth: 20
    implicitHeight: 20

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.lineWidth = root.lineWidth
            context.strokeStyle = root.color
            context.lineCap = "round"
            context.beginPath()
            const radius = (Math.min(width, height) - root.lineWidth) / 2
            context.arc(width / 2, height / 2, radius, 0, Math.PI * 1.5)
            context.stroke()
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: root.running && root.visible
        }
    }

    onColorChanged: ring.requestPaint()
    onLineWidthChanged: ring.requestPaint()
}
