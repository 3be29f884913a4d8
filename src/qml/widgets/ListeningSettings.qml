// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The listening settings: the speed new books start at, going back a little when playing again after
// a pause, shortening long pauses, levelling the loudness (for books not set otherwise in the
// player), mono sound, and how far the skip buttons, keys and media controls jump.
Column {
    id: root
    objectName: "listeningSettings"

    Text {
        objectName: "listeningHeading"
        bottomPadding: AppTheme.gap
        text: qsTr("Escucha")
        color: AppTheme.mainText
        font.pixelSize: AppTheme.titleSize
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ListTile {
        objectName: "defaultSpeedRow"
        width: parent.width
        title: qsTr("Velocidad inicial: %1").arg(Format.speed(Settings.defaultSpeed))
        leading: AppIcon {
            icon: "speed"
            color: AppTheme.accent
        }
        below: AppSlider {
            objectName: "defaultSpeedSlider"
            width: parent.width
            from: 0.5
            to: 3.0
            stepSize: 0.05
            snapMode: Slider.SnapAlways
            value: Settings.defaultSpeed
            Accessible.name: qsTr("Velocidad inicial: %1").arg(Format.speed(Settings.defaultSpeed))
            onMoved: Settings.defaultSpeed = value
        }
    }

    SwitchRow {
        objectName: "rewindRow"
        width: parent.width
        title: qsTr("Retroceder al reanudar")
        subtitle: qsTr("Al seguir tras una pausa, vuelve unos segundos atrás; más cuanto más larga fue")
        iconName: "replay"
        switchName: "rewindSwitch"
        checked: Settings.rewindOnResume
        onSwitched: on => Settings.rewindOnResume = on
    }

    SwitchRow {
        objectName: "skipSilenceRow"
        width: parent.width
        title: qsTr("Saltar silencios")
        subtitle: qsTr("Acorta las pausas largas de la grabación sin tocar la voz")
        iconName: "schedule"
        switchName: "skipSilenceSwitch"
        checked: Settings.skipSilence
        onSwitched: on => Settings.skipSilence = on
    }

    SwitchRow {
        objectName: "levelVolumeRow"
        width: parent.width
        title: qsTr("Nivelar volumen")
        subtitle: qsTr("Iguala el volumen de los capítulos grabados más alto o más bajo")
        iconName: "volume_down"
        switchName: "levelVolumeSwitch"
        checked: Settings.levelVolume
        onSwitched: on => Settings.levelVolume = on
    }

    SwitchRow {
        objectName: "monoAudioRow"
        width: parent.width
        title: qsTr("Sonido mono")
        subtitle: qsTr("Los dos canales en cada oído, para escuchar con un solo auricular")
        iconName: "headphones"
        switchName: "monoAudioSwitch"
        checked: Settings.monoAudio
        onSwitched: on => Settings.monoAudio = on
    }

    SkipAmountRow {
        objectName: "skipBackRow"
        width: parent.width
        title: qsTr("Saltar hacia atrás")
        iconName: "replay"
        seconds: Settings.skipBackSeconds
        onChosen: seconds => Settings.skipBackSeconds = seconds
    }

    SkipAmountRow {
        objectName: "skipForwardRow"
        width: parent.width
        title: qsTr("Saltar hacia adelante")
        iconName: "forward"
        seconds: Settings.skipForwardSeconds
        onChosen: seconds => Settings.skipForwardSeconds = seconds
    }
}
