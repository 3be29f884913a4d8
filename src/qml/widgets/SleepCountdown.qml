// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The running sleep timer: what is left (or that it stops at the chapter's end) and a button for
// five more minutes. Hidden while no timer runs. Compact, as in the mini player, it shows the time
// alone.
Row {
    id: root

    property bool compact: false

    visible: Player.sleepTimerActive
    spacing: compact ? 0 : AppTheme.gap

    Text {
        objectName: root.compact ? "miniSleepTimerLine" : "sleepTimerLine"
        anchors.verticalCenter: parent.verticalCenter
        text: {
            if (root.compact)
                return Player.sleepTimerText.length > 0 ? Player.sleepTimerText : qsTr("Fin del capítulo")
            if (!Player.sleepTimerAtChapterEnd)
                return qsTr("Apagado en %1").arg(Player.sleepTimerText)
            return Player.sleepTimerText.length > 0 ? qsTr("Al final del capítulo · %1").arg(Player.sleepTimerText)
                                                    : qsTr("Al final del capítulo")
        }
        color: AppTheme.mutedText
        font.pixelSize: root.compact ? AppTheme.captionSize : AppTheme.smallTextSize
    }

    Button {
        objectName: root.compact ? "miniSleepTimerExtend" : "sleepTimerExtend"
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        text: qsTr("+5 min")
        font.pixelSize: AppTheme.smallTextSize
        font.capitalization: Font.MixedCase
        focusPolicy: Qt.TabFocus
        Accessible.name: qsTr("Añadir cinco minutos al temporizador")
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: Player.extendSleepTimer()
    }
}
