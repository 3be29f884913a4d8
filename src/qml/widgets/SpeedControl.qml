// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The speed: its label steps through the quick cycle; a press and hold on it, or the button beside
// it, opens the fine choice.
Row {
    id: root

    spacing: 0

    // Neither tooltip shows over the dialog the buttons open.
    SpeedButton {
        anchors.verticalCenter: parent.verticalCenter
        ToolTip.visible: hovered && !dialog.visible
        onPressAndHold: dialog.open()
    }

    PlayerIconButton {
        objectName: "speedChoiceButton"
        anchors.verticalCenter: parent.verticalCenter
        iconName: "speed"
        iconSize: 20
        Accessible.name: qsTr("Elegir la velocidad")
        ToolTip.visible: hovered && !dialog.visible
        ToolTip.delay: AppTheme.toolTipDelay
        ToolTip.text: qsTr("Elegir la velocidad")
        onClicked: dialog.open()
    }

    SpeedDialog {
        id: dialog
    }
}
