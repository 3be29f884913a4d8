// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The sleep timer's choices: off, fixed lengths, the end of the chapter, a length of one's own, and
// five more minutes on a running timer. The last choice is marked; it is kept for the next runs.
AppMenu {
    id: root
    objectName: "sleepTimerMenu"

    readonly property list<int> lengths: [5, 10, 15, 30, 45, 60]
    readonly property int chapterEnd: -1

    function isLength(minutes: int): bool {
        for (let i = 0; i < lengths.length; ++i) {
            if (lengths[i] === minutes)
                return true
        }
        return false
    }

    MenuItem {
        objectName: "sleepOption0"
        text: qsTr("Desactivado")
        Accessible.name: qsTr("Desactivar el temporizador")
        onTriggered: Player.setSleepTimer(0)
    }

    Repeater {
        model: root.lengths

        MenuItem {
            required property int modelData
            objectName: "sleepOption" + modelData
            text: qsTr("%1 min").arg(modelData)
            Accessible.name: qsTr("Temporizador de %n minutos", "", modelData)
            icon.source: Player.sleepTimerChoice === modelData ? AppTheme.icon("check") : ""
            icon.color: AppTheme.accentText
            onTriggered: Player.setSleepTimer(modelData)
        }
    }

    MenuItem {
        objectName: "sleepOptionChapterEnd"
        text: qsTr("Al final del capítulo")
        icon.source: Player.sleepTimerChoice === root.chapterEnd ? AppTheme.icon("check") : ""
        icon.color: AppTheme.accentText
        onTriggered: Player.setSleepTimerAtChapterEnd()
    }

    MenuItem {
        id: customEntry
        objectName: "sleepOptionCustom"
        readonly property bool chosen: Player.sleepTimerChoice > 0 && !root.isLength(Player.sleepTimerChoice)
        text: chosen ? qsTr("Otra duración (%1 min)…").arg(Player.sleepTimerChoice) : qsTr("Otra duración…")
        icon.source: chosen ? AppTheme.icon("check") : ""
        icon.color: AppTheme.accentText
        onTriggered: customLength.open()
    }

    MenuSeparator {}

    MenuItem {
        objectName: "sleepOptionExtend"
        text: qsTr("+5 min")
        Accessible.name: qsTr("Añadir cinco minutos al temporizador")
        enabled: Player.sleepTimerActive
        onTriggered: Player.extendSleepTimer()
    }

    SleepLengthDialog {
        id: customLength
    }
}
