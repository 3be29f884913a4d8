// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora

// A short notice along the bottom edge of its owner, shown for `duration` ms. A new notice replaces
// the one on show and starts its time afresh. A notice given an action label shows it as a button;
// choosing it hides the notice. Screen readers announce it as an alert.
Rectangle {
    id: root
    objectName: "snackBar"

    readonly property alias text: label.text
    property string actionText: ""
    property int duration: 4000

    signal actionTriggered

    function show(message: string, action: string) {
        label.text = message
        actionText = action
        visible = true
        hideTimer.restart()
    }

    visible: false
    implicitHeight: Math.max(48, row.implicitHeight + 28)
    color: AppTheme.mainText
    z: 10

    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    // Taps on the notice do not reach what lies under it.
    MouseArea {
        anchors.fill: parent
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: AppTheme.margin
        anchors.rightMargin: AppTheme.gap
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.gap

        Text {
            id: label
            objectName: "snackBarText"
            Layout.fillWidth: true
            Accessible.ignored: true
            color: AppTheme.pageBackground
            font.pixelSize: AppTheme.bodyTextSize
            wrapMode: Text.Wrap
        }

        Button {
            objectName: "snackBarAction"
            visible: root.actionText !== ""
            text: root.actionText
            flat: true
            Accessible.name: root.actionText
            onClicked: {
                root.visible = false
                root.actionTriggered()
            }
        }
    }

    Timer {
        id: hideTimer
        interval: root.duration
        onTriggered: root.visible = false
    }
}
