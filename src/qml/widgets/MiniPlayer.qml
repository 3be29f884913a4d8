// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora

// The collapsed player under the shell's screens: the book's cover, its title and the chapter being
// played, the running sleep timer with five more minutes, and a play/pause button. Activating the bar
// anywhere else (a tap, or Enter or Space while it has the focus) opens the full player. Without a
// current book it draws nothing and takes no room.
Rectangle {
    id: root
    objectName: "miniPlayer"

    readonly property book book: Player.currentBook

    visible: Player.hasBook
    implicitHeight: visible ? AppTheme.miniPlayerHeight : 0
    color: AppTheme.surface

    // Transport keys for the shell; off while another page covers it.
    PlaybackShortcuts {
        enabled: root.visible
    }

    Rectangle {
        objectName: "miniPlayerTopLine"
        width: parent.width
        height: 1
        color: AppTheme.raisedSurface
    }

    AbstractButton {
        id: openButton
        objectName: "miniPlayerTapArea"
        anchors.fill: parent
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Abrir el reproductor: %1").arg(root.book.title)
        Accessible.description: Player.currentChapterTitle
        Accessible.onPressAction: clicked()
        onClicked: Navigation.openPlayer()

        background: Rectangle {
            color: openButton.down ? AppTheme.pressOverlay : openButton.hovered ? AppTheme.hoverOverlay : "transparent"

            FocusMark {
                target: openButton
                radius: 0
                inset: 2
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1 + AppTheme.gap
        anchors.bottomMargin: AppTheme.gap
        anchors.leftMargin: AppTheme.mediumGap
        anchors.rightMargin: AppTheme.mediumGap
        spacing: AppTheme.mediumGap

        CoverImage {
            objectName: "miniPlayerCover"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: AppTheme.smallCoverRadius
            backdrop: AppTheme.surface
            iconSize: 24
            book: root.book
        }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: AppTheme.hairlineGap

            Text {
                objectName: "miniPlayerTitle"
                width: parent.width
                text: root.book.title
                color: AppTheme.mainText
                font.pixelSize: AppTheme.bodyTextSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "miniPlayerChapter"
                width: parent.width
                text: Player.currentChapterTitle
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.captionSize
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        SleepCountdown {
            Layout.alignment: Qt.AlignVCenter
            compact: true
        }

        PlayerIconButton {
            objectName: "miniPlayPauseButton"
            Layout.alignment: Qt.AlignVCenter
            iconName: Player.playing ? "pause" : "play"
            busy: Player.buffering
            Accessible.name: Player.buffering ? qsTr("Cargando el capítulo") : Player.playing ? qsTr("Pausa") : qsTr("Reproducir")
            onClicked: Player.togglePlayPause()
        }
    }
}
