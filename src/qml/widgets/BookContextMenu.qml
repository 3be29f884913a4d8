// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// The context menu of whatever stands for a book (a card, a row, a chapter, a bookmark). Put it
// inside that item: a right-click opens it under the pointer, and the item's key handler passes keys
// to `takeKey`, which opens it for the Menu key and Shift+F10. It offers what applies to the book:
// "Reproducir", "Abrir", "Añadir a favoritos" / "Quitar de favoritos", "Descargar", "Eliminar
// descarga" (asking first), "Marcar como terminado" and "Copiar enlace". The menu is made when it
// opens and goes when it closes.
//
// It covers the item rather than being a handler of the item itself: a control that holds a pointer
// handler for a button receives the presses of that button too, so a right-click on a card or a row
// would also click it.
Item {
    id: root

    property book book
    // "Abrir": not on the book's own page.
    property bool openable: true
    // "Reproducir" asks the owner through `playRequested` (a chapter, a bookmark) instead of playing
    // the book from where it was left.
    property bool ownPlay: false
    // "Eliminar descarga" asks the owner through `deleteRequested`, which confirms it itself.
    property bool ownDelete: false
    signal playRequested
    signal deleteRequested

    // The menu shown, while it is.
    property AppMenu menu: null

    anchors.fill: parent

    TapHandler {
        acceptedButtons: Qt.RightButton
        // A finger's tap has no buttons: it stays the item's own.
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        enabled: root.book.valid
        onTapped: eventPoint => root.popup(eventPoint.position)
    }

    // Opens the menu at `at`, in the coordinates of the item it sits in.
    function popup(at: point) {
        if (menu || !book.valid)
            return
        menu = menuComponent.createObject(root.parent) as AppMenu
        menu.popup(at.x, at.y)
    }

    // For the item's key handler: opens the menu for the Menu key and Shift+F10, leaves other keys.
    function takeKey(event: KeyEvent) {
        const shiftF10 = event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)
        event.accepted = event.key === Qt.Key_Menu || shiftF10
        if (event.accepted)
            popup(Qt.point(0, root.parent.height))
    }

    property Component menuComponent: Component {
        AppMenu {
            id: menu
            objectName: "bookMenu"

            readonly property book book: root.book
            readonly property string bookId: book.id
            readonly property bool downloaded: Downloads.state.isDownloaded(bookId)
            readonly property bool downloading: Downloads.state.isDownloading(bookId)

            onClosed: {
                if (root.menu === menu)
                    root.menu = null
                destroy()
            }

            IsFavorite {
                id: favourite
                bookId: menu.bookId
            }

            BookProgress {
                id: progress
                bookId: menu.bookId
            }

            BookMenuItem {
                objectName: "menuPlay"
                text: qsTr("Reproducir")
                onTriggered: {
                    if (root.ownPlay)
                        root.playRequested()
                    else
                        BookActions.play(menu.book)
                }
            }

            BookMenuItem {
                objectName: "menuOpen"
                text: qsTr("Abrir")
                shown: root.openable
                onTriggered: Navigation.openBook(menu.book)
            }

            BookMenuItem {
                objectName: "menuFavorite"
                text: favourite.value ? qsTr("Quitar de favoritos") : qsTr("Añadir a favoritos")
                shown: !favourite.loading && !favourite.failed
                onTriggered: Favorites.toggle(menu.book)
            }

            BookMenuItem {
                objectName: "menuDownload"
                text: qsTr("Descargar")
                shown: !menu.book.isLocal && !menu.downloaded && !menu.downloading
                onTriggered: BookActions.download(menu.book)
            }

            BookMenuItem {
                objectName: "menuDeleteDownload"
                text: qsTr("Eliminar descarga")
                shown: menu.downloaded && !menu.downloading
                onTriggered: {
                    if (root.ownDelete) {
                        root.deleteRequested()
                        return
                    }
                    const dialog = deleteDialog.createObject(root.parent) as DeleteDownloadDialog
                    dialog.closed.connect(dialog.destroy)
                    dialog.ask(menu.book)
                }
            }

            BookMenuItem {
                objectName: "menuFinished"
                text: qsTr("Marcar como terminado")
                shown: !progress.finished
                onTriggered: Listening.markFinished(menu.book)
            }

            BookMenuItem {
                objectName: "menuCopyLink"
                text: qsTr("Copiar enlace")
                shown: menu.book.webPage.length > 0
                onTriggered: Clipboard.copy(menu.book.webPage)
            }
        }
    }

    property Component deleteDialog: Component {
        DeleteDownloadDialog {}
    }

    // An entry that takes no room while it does not apply.
    component BookMenuItem: MenuItem {
        property bool shown: true

        visible: shown
        height: shown ? implicitHeight : 0
        Accessible.name: text
    }
}
