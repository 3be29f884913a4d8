// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// A round, flat button showing one of the bundled icons in the main text colour. Tab reaches it; a
// click does not take the focus, so Space and the arrows stay with the playback keys afterwards. Give
// each one an `Accessible.name`: the icon alone says nothing to a screen reader.
ToolButton {
    id: root

    property string iconName
    property int iconSize: 24
    // A short text written small in the middle of the icon, such as the seconds a skip button jumps.
    property string badge
    // Shows a spinner in place of the icon, for an action that is under way.
    property bool busy: false

    implicitWidth: iconSize + 24
    implicitHeight: iconSize + 24
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    ToolTip.visible: hovered && Accessible.name.length > 0
    ToolTip.text: Accessible.name
    ToolTip.delay: AppTheme.toolTipDelay
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // Over the style's faint focus disc, the app's ring.
    FocusMark {
        target: root
        radius: width / 2
    }

    contentItem: Item {
        BusyIndicator {
            objectName: "busyIndicator"
            anchors.centerIn: parent
            width: root.iconSize + 8
            height: root.iconSize + 8
            padding: 0
            visible: root.busy
            running: visible
            Accessible.ignored: true
        }

        AppIcon {
            anchors.centerIn: parent
            visible: !root.busy
            icon: root.iconName
            size: root.iconSize
            color: AppTheme.mainText

            Text {
                objectName: "badge"
                // The centre of the round arrows sits a little below the icon's middle.
                anchors.centerIn: parent
                anchors.verticalCenterOffset: Math.round(parent.height / 24)
                visible: root.badge.length > 0
                text: root.badge
                color: AppTheme.mainText
                font.pixelSize: Math.round(root.iconSize * 0.3)
                font.weight: Font.Bold
                Accessible.ignored: true
            }
        }
    }
}
