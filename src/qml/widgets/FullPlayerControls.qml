// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// The full player's transport: the seek bar, the position in the whole book and the time left, back
// and ahead by the amounts chosen in the settings around the play/pause circle, previous and next
// chapter around the speed control, and the running sleep timer. Every button is always enabled; one
// with nothing to do does nothing.
Column {
    id: root

    SeekBar {
        objectName: "seekBar"
        width: root.width
    }

    BookTimeLine {
        width: root.width
    }

    Row {
        topPadding: AppTheme.margin
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: AppTheme.margin

        PlayerIconButton {
            objectName: "rewindButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "replay"
            iconSize: 32
            badge: String(Settings.skipBackSeconds)
            Accessible.name: qsTr("Retroceder %n segundos", "", Settings.skipBackSeconds)
            onClicked: Player.skipBack()
        }

        RoundButton {
            id: playPause
            objectName: "playPauseButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            height: 72
            padding: 0
            focusPolicy: Qt.TabFocus
            topInset: 0
            bottomInset: 0
            leftInset: 0
            rightInset: 0
            Accessible.name: Player.buffering ? qsTr("Cargando el capítulo") : Player.playing ? qsTr("Pausa") : qsTr("Reproducir")
            onClicked: Player.togglePlayPause()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            contentItem: Item {
                // While a play is under way the circle spins instead of offering a toggle.
                BusyIndicator {
                    objectName: "playPauseBusy"
                    anchors.centerIn: parent
                    width: 56
                    height: 56
                    padding: 0
                    visible: Player.buffering
                    running: visible
                    Material.accent: AppTheme.textOnAccent
                    Accessible.ignored: true
                }

                AppIcon {
                    objectName: "playPauseIcon"
                    anchors.centerIn: parent
                    visible: !Player.buffering
                    icon: Player.playing ? "pause" : "play"
                    size: 48
                    color: AppTheme.textOnAccent
                }
            }

            background: Rectangle {
                radius: width / 2
                color: playPause.down ? AppTheme.pressedAccent : AppTheme.accent

                FocusMark {
                    target: playPause
                    inset: -AppTheme.focusMarkWidth - 2
                    radius: width / 2
                }
            }
        }

        PlayerIconButton {
            objectName: "forwardButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "forward"
            iconSize: 32
            badge: String(Settings.skipForwardSeconds)
            Accessible.name: qsTr("Avanzar %n segundos", "", Settings.skipForwardSeconds)
            onClicked: Player.skipForward()
        }
    }

    Row {
        id: chapterControls
        topPadding: AppTheme.margin
        width: root.width
        leftPadding: gap
        spacing: gap * 2

        // Three items spread evenly: the free width is shared out around them.
        readonly property real gap: (width - previous.width - speed.width - next.width) / 6

        PlayerIconButton {
            id: previous
            objectName: "previousButton"
            iconName: "skip_previous"
            Accessible.name: qsTr("Capítulo anterior")
            onClicked: Player.playPrevious()
        }
        SpeedControl {
            id: speed
            anchors.verticalCenter: previous.verticalCenter
        }
        PlayerIconButton {
            id: next
            objectName: "nextButton"
            iconName: "skip_next"
            Accessible.name: qsTr("Capítulo siguiente")
            onClicked: Player.playNext()
        }
    }

    SleepCountdown {
        topPadding: AppTheme.gap
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
