// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// How far the user is in a book, for its card: a thin bar once it is started, a check and
// "Terminado" once it is finished, nothing before.
Item {
    id: root

    property string bookId

    // The finished mark is taller than the bar: the card makes room for it rather than letting it
    // run over the line above.
    implicitHeight: !shown ? 0 : progress.finished ? finishedMark.implicitHeight + 2 * 3 : AppTheme.mediumGap
    readonly property bool shown: progress.started || progress.finished
    visible: shown

    Accessible.role: Accessible.ProgressBar
    Accessible.name: progress.label

    BookProgress {
        id: progress
        bookId: root.bookId
    }

    Rectangle {
        objectName: "bookProgressTrack"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 3
        radius: 1.5
        visible: !progress.finished
        // Dark, so that it shows over a cover as well as over a card.
        color: AppTheme.pageBackground

        Rectangle {
            objectName: "bookProgressFill"
            width: parent.width * progress.fraction
            height: parent.height
            radius: parent.radius
            color: AppTheme.accent
        }
    }

    Rectangle {
        anchors.fill: finishedMark
        anchors.margins: -3
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        visible: progress.finished
        radius: height / 2
        color: AppTheme.surface
    }

    Row {
        id: finishedMark
        objectName: "bookFinishedMark"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: AppTheme.smallGap
        visible: progress.finished
        spacing: AppTheme.smallGap

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "check"
            size: AppTheme.captionSize
            color: AppTheme.accentText
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: progress.label
            color: AppTheme.accentText
            font.pixelSize: AppTheme.tinyTextSize
        }
    }
}
