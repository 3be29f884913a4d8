// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Templates as T
import Quillora

// A selectable chip. A selected chip is filled with the accent at 30 % opacity and shows a check
// mark; an unselected one is outlined. `selected` comes from whoever places the chip: a tap emits
// `clicked` and leaves the state to them. Screen readers hear it as a check box with its state (the
// nearest to an on/off button that Qt's bridge to them has), which a check box control gives the
// way Qt Quick Controls keep it, over anything the QML declares.
T.CheckBox {
    id: root

    property bool selected: false

    implicitHeight: 32
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: selected ? AppTheme.gap : AppTheme.mediumGap
    rightPadding: AppTheme.mediumGap
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    checked: selected
    // A tap asks for the change; the state follows `selected`.
    nextCheckState: () => root.checkState
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Accessible.onToggleAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    indicator: null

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
        border.width: root.selected ? 0 : 1
        border.color: AppTheme.chipOutline

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.pressed ? AppTheme.pressOverlay : root.hovered ? AppTheme.hoverOverlay : "transparent"
        }

        FocusMark {
            target: root
            radius: parent.radius
        }
    }
}
