// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// Asks whether to delete a book's download; "Eliminar" deletes it. A book in the player is told to go
// on from the network.
ConfirmDialog {
    id: root
    objectName: "deleteDialog"

    property string bookId
    property string bookTitle
    // The book is in the player: it goes on from the network once its files are gone.
    property bool listening: false

    function ask(target: book) {
        bookId = target.id
        bookTitle = target.title
        listening = Player.hasBook && Player.currentBook.id === bookId
        open()
    }

    title: qsTr("Eliminar descarga")
    text: listening ? qsTr("¿Eliminar \"%1\" del dispositivo? Lo estás escuchando: seguirá sonando por internet.").arg(bookTitle)
                     : qsTr("¿Eliminar \"%1\" del dispositivo?").arg(bookTitle)
    cancelText: qsTr("Cancelar")
    confirmText: qsTr("Eliminar")

    onAccepted: Downloads.remove(bookId)
}
