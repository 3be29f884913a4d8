// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// Where the player is in the whole book and how long is left at the current speed:
// "1:02:03 de 5:10:00" at the start edge, "Quedan 4 h 8 min" at the end. Hidden while a chapter's
// length is unknown.
Item {
    id: root
    objectName: "bookTimeLine"

    visible: Player.timeLeftText.length > 0
    implicitHeight: visible ? AppTheme.largeGap + AppTheme.smallGap : 0

    Accessible.role: Accessible.StaticText
    Accessible.name: Player.bookPositionText + ". " + Player.timeLeftText

    Text {
        objectName: "bookPosition"
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.largeGap
        anchors.bottom: parent.bottom
        text: Player.bookPositionText
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.captionSize
    }

    Text {
        objectName: "timeLeft"
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.largeGap
        anchors.bottom: parent.bottom
        text: Player.timeLeftText
        color: AppTheme.mainText
        font.pixelSize: AppTheme.captionSize
        font.weight: Font.DemiBold
    }
}
