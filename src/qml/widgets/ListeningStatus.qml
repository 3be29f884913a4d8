// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// How far the user is in a book, on its page: "Escuchado el 45 %" with a thin bar, or "Terminado",
// and a menu to mark it finished or not started (which clears its position).
Item {
    id: root
    objectName: "listeningStatus"

    property book book
    readonly property int listenedChapters: progress.listenedChapters

    implicitHeight: more.implicitHeight

    BookProgress {
        id: progress
        bookId: root.book.id
    }

    Text {
        id: label
        objectName: "listeningLabel"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: progress.label.length > 0 ? progress.label : qsTr("Sin empezar")
        color: progress.finished ? AppTheme.accentText : AppTheme.mutedText
        font.pixelSize: AppTheme.smallTextSize
    }

    Rectangle {
        anchors.left: label.right
        anchors.leftMargin: AppTheme.mediumGap
        anchors.right: more.left
        anchors.rightMargin: AppTheme.mediumGap
        anchors.verticalCenter: parent.verticalCenter
        visible: progress.started && !progress.finished
        height: 3
        radius: 1.5
        color: AppTheme.raisedSurface

        Rectangle {
            objectName: "listeningBar"
            width: parent.width * progress.fraction
            height: parent.height
            radius: parent.radius
            color: AppTheme.accent
        }
    }

    ToolButton {
        id: more
        objectName: "listeningMenuButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        icon.source: AppTheme.icon("more_vert")
        icon.color: AppTheme.mainText
        Accessible.name: qsTr("Más opciones de escucha")
        // Not over the menu the button has opened.
        ToolTip.visible: hovered && !menu.visible
        ToolTip.delay: AppTheme.toolTipDelay
        ToolTip.text: qsTr("Más opciones de escucha")
        onClicked: menu.open()

        FocusMark {
            target: more
            radius: width / 2
        }

        AppMenu {
            id: menu
            y: more.height

            MenuItem {
                id: finishedEntry
                objectName: "markFinished"
                text: qsTr("Marcar como terminado")
                enabled: !progress.finished
                onTriggered: Listening.markFinished(root.book)
            }

            MenuItem {
                id: notStartedEntry
                objectName: "markNotStarted"
                text: qsTr("Marcar como no empezado")
                enabled: progress.started || progress.finished
                onTriggered: Listening.markNotStarted(root.book)
            }
        }
    }
}
