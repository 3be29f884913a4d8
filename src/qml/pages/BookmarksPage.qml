// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// Every bookmark, book by book (the book with the newest bookmark first). A tap opens the bookmark's
// book in the player at its place.
Page {
    id: page
    objectName: "bookmarksPage"
    // The page's name for screen readers.
    title: qsTr("Marcadores")

    // A bookmark tapped here is being opened; the player shows once it is there.
    property bool opening: false

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        objectName: "bookmarksToolBar"
        showBack: true
        title: qsTr("Marcadores")
    }

    // Pausing without going back to the shell.
    footer: MiniPlayerSlot {}

    Connections {
        target: Bookmarks
        function onOpened() {
            if (page.opening)
                Navigation.openPlayer()
            page.opening = false
        }
    }

    Column {
        objectName: "noBookmarksState"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.sectionGap
        visible: Bookmarks.all.count === 0

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "bookmark_border"
            size: 64
            color: AppTheme.mutedText
        }

        Text {
            topPadding: AppTheme.margin
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No hay marcadores")
            color: AppTheme.mainText
            font.pixelSize: AppTheme.itemTitleSize
        }

        Text {
            topPadding: AppTheme.gap
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Añade marcadores desde el reproductor para volver a esos momentos")
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.bodyTextSize
            wrapMode: Text.Wrap
        }
    }

    Flickable {
        id: scroller
        objectName: "bookmarksScroller"
        anchors.fill: parent
        visible: Bookmarks.all.count > 0
        contentWidth: width
        contentHeight: list.implicitHeight + AppTheme.largeGap
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            Accessible.name: qsTr("Marcadores")
        }

        BookmarkList {
            id: list
            objectName: "allBookmarks"
            width: scroller.width
            bookmarks: Bookmarks.all
            showBooks: true
            onBookmarkTapped: id => {
                page.opening = true
                Bookmarks.open(id)
            }
        }
    }
}
