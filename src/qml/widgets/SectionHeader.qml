// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A section title at the start edge; with `hasAction`, a "Ver todo" text button at the end edge.
Item {
    id: root

    property string title
    property bool hasAction: false
    signal actionTriggered

    // Read by screen readers as this section's heading.
    Accessible.role: Accessible.Heading
    Accessible.name: title

    implicitHeight: AppTheme.largeGap + row.implicitHeight + AppTheme.mediumGap

    Item {
        id: row
        x: AppTheme.margin
        y: AppTheme.largeGap
        width: root.width - 2 * AppTheme.margin
        implicitHeight: Math.max(titleText.implicitHeight, action.count > 0 ? action.itemAt(0).implicitHeight : 0)
        height: implicitHeight

        Text {
            id: titleText
            objectName: "sectionTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: action.count > 0 ? action.itemAt(0).width : 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: AppTheme.mainText
            font.pixelSize: AppTheme.sectionTitleSize
            font.weight: Font.Bold
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        // Made only for a section that has the action.
        Repeater {
            id: action
            model: root.hasAction ? 1 : 0

            Button {
                objectName: "seeAllButton"
                x: row.width - width
                y: (row.height - height) / 2
                flat: true
                Material.foreground: AppTheme.accentText
                text: qsTr("Ver todo")
                Accessible.name: qsTr("Ver todo: %1").arg(root.title)
                font.capitalization: Font.MixedCase
                topInset: 0
                bottomInset: 0
                implicitHeight: 36
                onClicked: root.actionTriggered()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
