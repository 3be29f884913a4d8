// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// A sleep timer of a length of one's own, in minutes; it starts at the last length chosen.
ConfirmDialog {
    id: root
    objectName: "sleepLengthDialog"

    property int minutes: 20

    title: qsTr("Temporizador de apagado")
    confirmText: qsTr("Iniciar")
    focus: true

    onAboutToShow: {
        if (Player.sleepTimerChoice > 0)
            minutes = Player.sleepTimerChoice
    }
    onAccepted: Player.setSleepTimer(minutes)

    contentItem: Column {
        spacing: AppTheme.gap

        Label {
            text: qsTr("Minutos hasta la pausa")
            color: AppTheme.mutedText
        }

        SpinBox {
            objectName: "sleepLengthMinutes"
            focus: true
            from: 1
            to: 300
            value: root.minutes
            editable: true
            Accessible.name: qsTr("Minutos hasta la pausa")
            onValueModified: root.minutes = value
        }
    }
}
