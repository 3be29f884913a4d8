// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// Every favourite, newest first, as the explore screen lists its results; a book opens its detail
// screen.
Page {
    id: page
    objectName: "favoritesPage"
    // The page's name for screen readers.
    title: qsTr("Favoritos")

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: qsTr("Favoritos")
        showBack: true
    }

    // Pausing without going back to the shell.
    footer: MiniPlayerSlot {}

    Text {
        objectName: "favoritesEmpty"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.margin
        visible: Favorites.books.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("No hay favoritos")
        color: AppTheme.mainText
        font.pixelSize: AppTheme.bodyTextSize
    }

    ListView {
        objectName: "favoritesList"
        anchors.fill: parent
        topMargin: AppTheme.gap
        bottomMargin: AppTheme.gap
        clip: true
        model: Favorites.books
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Favoritos")
        ScrollBar.vertical: ScrollBar {
            Accessible.name: qsTr("Favoritos")
        }

        delegate: BookCard {
            required book
            required property int index

            width: ListView.view.width
            compact: true
            onTapped: Navigation.openBook(book)
            onActiveFocusChanged: {
                if (activeFocus)
                    ListView.view.positionViewAtIndex(index, ListView.Contain)
            }
        }
    }
}
