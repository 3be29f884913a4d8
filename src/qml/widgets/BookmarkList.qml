// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import Quillora

// A list of bookmarks that grows with its rows (whatever holds it scrolls), with the dialogs that add
// one, change a note and confirm a deletion. With `showBooks`, each book's title heads its rows. A
// row's context menu plays the bookmark with "Reproducir" and offers the rest for its book.
Column {
    id: root

    property BookmarkListModel bookmarks
    property bool showBooks: false
    // A row was tapped.
    signal bookmarkTapped(int bookmarkId)

    // Asks for the note of a new bookmark at the player's place.
    function addHere() {
        noteDialog.addHere()
    }

    Repeater {
        model: root.bookmarks

        delegate: Column {
            id: entry

            required property int bookmarkId
            required property book book
            required property string chapterTitle
            required property string time
            required property string note
            required property string date
            required property bool firstOfBook

            width: root.width

            Text {
                objectName: "bookmarkBook"
                width: parent.width
                visible: root.showBooks && entry.firstOfBook
                leftPadding: AppTheme.margin
                rightPadding: AppTheme.margin
                topPadding: AppTheme.margin
                bottomPadding: AppTheme.smallGap
                text: entry.book.title
                color: AppTheme.accentText
                font.pixelSize: AppTheme.itemTitleSize
                font.weight: Font.Medium
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            BookmarkRow {
                objectName: "bookmarkRow"
                width: parent.width
                time: entry.time
                chapterTitle: entry.chapterTitle
                note: entry.note
                date: entry.date
                onTapped: root.bookmarkTapped(entry.bookmarkId)
                onEditRequested: noteDialog.edit(entry.bookmarkId, entry.chapterTitle + " · " + entry.time, entry.note)
                onDeleteRequested: deleteDialog.ask(entry.bookmarkId, entry.chapterTitle + " · " + entry.time)
                Keys.onPressed: event => bookmarkMenu.takeKey(event)

                BookContextMenu {
                    id: bookmarkMenu
                    book: entry.book
                    ownPlay: true
                    onPlayRequested: root.bookmarkTapped(entry.bookmarkId)
                }
            }
        }
    }

    BookmarkNoteDialog {
        id: noteDialog
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "bookmarkDeleteDialog"

        property int bookmarkId: -1
        property string place

        function ask(id: int, where: string) {
            bookmarkId = id
            place = where
            open()
        }

        title: qsTr("Eliminar marcador")
        text: qsTr("¿Eliminar el marcador de %1?").arg(place)
        confirmText: qsTr("Eliminar")
        onAccepted: Bookmarks.remove(bookmarkId)
    }
}
