// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The note of a bookmark: of a new one, made at the player's place when the dialog opened, or of one
// already made. The note may stay empty; Enter in the field saves.
ConfirmDialog {
    id: root
    objectName: "bookmarkNoteDialog"

    // The bookmark whose note changes; -1 for a new bookmark.
    property int bookmarkId: -1
    // Where the bookmark is ("Capítulo 3 · 12:34").
    property string place
    property int chapterIndex: 0
    property real positionMs: 0
    property string note

    // Asks for the note of a new bookmark at the player's current place.
    function addHere() {
        bookmarkId = -1
        chapterIndex = Player.currentIndex
        positionMs = Player.position
        place = Player.currentChapterTitle + " · " + Format.clock(Player.position)
        note = ""
        open()
    }

    function edit(id: int, where: string, current: string) {
        bookmarkId = id
        place = where
        note = current
        open()
    }

    title: bookmarkId < 0 ? qsTr("Añadir marcador") : qsTr("Editar nota")
    confirmText: qsTr("Guardar")
    focus: true

    onAccepted: {
        if (bookmarkId < 0)
            Bookmarks.add(chapterIndex, positionMs, note)
        else
            Bookmarks.setNote(bookmarkId, note)
    }

    contentItem: Column {
        spacing: AppTheme.gap

        Label {
            objectName: "bookmarkPlace"
            width: parent.width
            text: root.place
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.bodyTextSize
            elide: Text.ElideRight
        }

        TextField {
            objectName: "bookmarkNoteField"
            width: parent.width
            focus: true
            text: root.note
            placeholderText: qsTr("Nota (opcional)")
            Accessible.name: qsTr("Nota del marcador")
            onTextEdited: root.note = text
            onAccepted: root.accept()
        }
    }
}
