// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A selectable chip. A selected chip is filled with the accent at 30 % opacity and shows a check
// mark; an unselected one is outlined.
AbstractButton {
    id: root

    property bool selected: false

    implicitHeight: 32
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: selected ? AppTheme.gap : AppTheme.mediumGap
    rightPadding: AppTheme.mediumGap
    focusPolicy: Qt.TabFocus
    checkable: false
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        spacing: 6

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.selected
            icon: "check"
            size: 18
            color: AppTheme.mainText
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: AppTheme.mainText
            font.pixelSize: AppTheme.bodyTextSize
            font.weight: Font.Medium
        }
    }

    background: Rectangle {
        radius: 8
        color: root.selected ? AppTheme.selectedChip : "transparent"
        border.width: root.visualFocus ? AppTheme.focusMarkWidth : root.selected ? 0 : 1
        border.color: root.visualFocus ? AppTheme.focusMark : AppTheme.chipOutline

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.pressed ? AppTheme.pressOverlay : root.hovered ? AppTheme.hoverOverlay : "transparent"
        }
    }
}
