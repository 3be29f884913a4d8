// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The playback speed as a label ("1×", "1,25×"); each press moves to the next speed of the quick
// cycle 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, from 2.0 back to 0.75. The speed is the book's own, kept.
ToolButton {
    id: root
    objectName: "speedButton"

    text: Player.speedText
    focusPolicy: Qt.TabFocus
    Accessible.name: qsTr("Velocidad %1").arg(Player.speedText)
    Accessible.description: qsTr("Cambiar a la siguiente velocidad")
    ToolTip.visible: hovered
    ToolTip.text: qsTr("Velocidad de reproducción")
    ToolTip.delay: AppTheme.toolTipDelay
    onClicked: Player.cycleSpeed()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusMark {
        target: root
        radius: height / 2
    }

    contentItem: Text {
        objectName: "speedLabel"
        text: root.text
        color: AppTheme.mainText
        font.pixelSize: AppTheme.itemTitleSize
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
