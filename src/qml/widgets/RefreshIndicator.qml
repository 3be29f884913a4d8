// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// Pull-to-refresh over a vertical Flickable. Letting go after pulling the content `threshold` or
// more below its top emits `refresh`; the indicator then spins until `busy` (the page's work, which
// the refresh starts) has been on and gone off again.
Item {
    id: root

    required property Flickable flickable
    property bool busy: false
    readonly property bool refreshing: asked && busy
    // Set from the release that asks for a refresh until the work it started ends.
    property bool asked: false
    property real threshold: 80
    signal refresh

    // How far the content is pulled below its top.
    readonly property real pull: Math.max(0, -flickable.verticalOvershoot)

    x: flickable.x + (flickable.width - width) / 2
    y: flickable.y + (refreshing ? AppTheme.margin : Math.min(pull, threshold) - height)
    width: 40
    height: 40
    z: 10
    visible: refreshing || pull > 0

    onRefreshingChanged: {
        if (!refreshing)
            asked = false
    }

    Connections {
        target: root.flickable
        function onDraggingChanged() {
            if (!root.flickable.dragging && !root.refreshing && root.pull >= root.threshold) {
                root.asked = true
                root.refresh()
            }
        }
    }

    // Made while it shows, so that a screen's first frame does not pay for it.
    Repeater {
        model: root.visible ? 1 : 0

        Rectangle {
            width: root.width
            height: root.height
            radius: width / 2
            color: AppTheme.raisedSurface
            opacity: root.refreshing ? 1 : Math.min(1, root.pull / root.threshold)

            AppIcon {
                anchors.centerIn: parent
                visible: !root.refreshing
                icon: "refresh"
                size: 22
                color: AppTheme.accentText
                rotation: 360 * Math.min(1, root.pull / root.threshold)
            }

            BusyIndicator {
                objectName: "refreshSpinner"
                anchors.centerIn: parent
                width: 36
                height: 36
                padding: 4
                running: root.refreshing
                visible: root.refreshing
                Accessible.name: qsTr("Actualizando")
            }
        }
    }
}
