// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quillora

// The current book's bookmarks in the player: a heading with the export to a text file, the
// bookmarks in the order of their places (a tap goes there), or a line saying there are none yet.
Column {
    id: root

    // The current book's id.
    property string bookId

    // Asks for the note of a new bookmark at the player's place.
    function addHere() {
        list.addHere()
    }

    Item {
        width: parent.width
        implicitHeight: Math.max(heading.implicitHeight, exportButton.implicitHeight)
        height: implicitHeight

        Text {
            id: heading
            objectName: "playerBookmarksHeading"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Marcadores"
            color: AppTheme.mainText
            font.pixelSize: AppTheme.itemTitleSize
            font.weight: Font.Medium
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        ToolButton {
            id: exportButton
            objectName: "exportBookmarksButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: Bookmarks.current.count > 0
            icon.source: AppTheme.icon("ios_share")
            icon.color: enabled ? AppTheme.mainText : AppTheme.disabledText
            Accessible.name: "Exportar marcadores"
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: "Exportar marcadores"
            onClicked: {
                exportDialog.selectedFile = Bookmarks.exportSuggestion(root.bookId)
                exportDialog.open()
            }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }

    Text {
        objectName: "noBookmarks"
        width: parent.width
        visible: Bookmarks.current.count === 0
        topPadding: AppTheme.smallGap
        bottomPadding: AppTheme.gap
        text: "Aún no hay marcadores en este libro. Añade uno con el botón del marcador, arriba."
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.bodyTextSize
        wrapMode: Text.Wrap
    }

    BookmarkList {
        id: list
        objectName: "playerBookmarks"
        width: parent.width
        bookmarks: Bookmarks.current
        onBookmarkTapped: id => Bookmarks.open(id)
    }

    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: "Exportar marcadores"
        fileMode: FileDialog.SaveFile
        // Qt's own dialog names its button "Abrir" in every mode.
        acceptLabel: qsTr("Guardar")
        defaultSuffix: "txt"
        nameFilters: ["Texto (*.txt)"]
        onAccepted: Bookmarks.exportTo(root.bookId, selectedFile)
    }
}
