// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The fine choice of speed, from 0,5× to 3,0× in steps of 0,05, and the levelling of the loudness;
// each change applies at once and is kept for the book.
ConfirmDialog {
    id: root
    objectName: "speedDialog"

    title: qsTr("Velocidad")
    confirmText: qsTr("Cerrar")
    cancelable: false

    contentItem: Column {
        spacing: AppTheme.gap

        Text {
            objectName: "speedDialogValue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Player.speedText
            color: AppTheme.mainText
            font.pixelSize: AppTheme.headlineSize
            font.weight: Font.DemiBold
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter

            PlayerIconButton {
                objectName: "speedSlower"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "remove"
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Más lento")
                onClicked: Player.setSpeed(Player.speed - 0.05)
            }

            AppSlider {
                objectName: "speedSlider"
                focus: true
                width: Math.max(120, root.availableWidth - 2 * 48)
                from: 0.5
                to: 3.0
                stepSize: 0.05
                snapMode: Slider.SnapAlways
                value: Player.speed
                Accessible.name: qsTr("Velocidad: %1").arg(Player.speedText)
                onMoved: Player.setSpeed(value)
            }

            PlayerIconButton {
                objectName: "speedFaster"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "add"
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Más rápido")
                onClicked: Player.setSpeed(Player.speed + 0.05)
            }
        }

        SwitchRow {
            objectName: "dialogSkipSilenceRow"
            width: parent.width
            title: qsTr("Saltar silencios")
            iconName: "schedule"
            switchName: "dialogSkipSilenceSwitch"
            checked: Settings.skipSilence
            onSwitched: on => Settings.skipSilence = on
        }

        SwitchRow {
            objectName: "dialogLevelVolumeRow"
            width: parent.width
            title: qsTr("Nivelar volumen")
            iconName: "volume_down"
            switchName: "dialogLevelVolumeSwitch"
            checked: Player.levelVolume
            onSwitched: on => Player.levelVolume = on
        }
    }
}
