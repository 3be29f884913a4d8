// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// The full player: the book's cover and titles, the transport controls, the sleep-timer menu and the
// book's chapters, any of which can be started from here. Everything follows the playback service as
// it moves from chapter to chapter; without a current book the page only says so.
Page {
    id: page
    objectName: "playerPage"
    // The page's name for screen readers.
    title: qsTr("Reproductor")

    readonly property bool hasBook: Player.hasBook
    readonly property book book: Player.currentBook
    // Transport keys apply while this page is the one on top.
    readonly property bool onTop: visible && StackView.status === StackView.Active

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        objectName: "playerToolBar"
        showBack: true
        title: page.hasBook ? page.book.title : ""

        ToolButton {
            id: addBookmarkButton
            objectName: "addBookmarkButton"
            visible: page.hasBook
            icon.source: AppTheme.icon("bookmark_add")
            icon.color: AppTheme.mainText
            Accessible.name: qsTr("Añadir marcador")
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Añadir marcador")
            onClicked: playerBookmarks.addHere()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusMark {
                target: addBookmarkButton
                radius: width / 2
            }
        }

        ToolButton {
            id: sleepButton
            objectName: "sleepTimerButton"
            visible: page.hasBook
            icon.source: AppTheme.icon("timer")
            icon.color: AppTheme.mainText
            Accessible.name: qsTr("Temporizador de apagado")
            // Not over the menu the button has opened.
            ToolTip.visible: hovered && !sleepMenu.visible
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Temporizador de apagado")
            onClicked: sleepMenu.open()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusMark {
                target: sleepButton
                radius: width / 2
            }

            SleepTimerMenu {
                id: sleepMenu
                y: sleepButton.height
            }
        }
    }

    PlaybackShortcuts {
        enabled: page.onTop && page.hasBook
    }

    Text {
        objectName: "nothingPlaying"
        anchors.centerIn: parent
        visible: !page.hasBook
        text: qsTr("No hay nada reproduciéndose")
        color: AppTheme.mainText
        font.pixelSize: AppTheme.bodyTextSize
    }

    Connections {
        target: Bookmarks
        function onExported(fileName: string) {
            exportNotice.show(qsTr("Marcadores guardados en %1").arg(fileName), "")
        }
    }

    SnackBar {
        id: exportNotice
        objectName: "playerSnackbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 2
    }

    // The player and the book's chapters below it, in one list that makes only the rows in sight.
    ChapterList {
        id: scroller
        objectName: "playerChapters"
        anchors.fill: parent
        visible: page.hasBook
        leftMargin: AppTheme.largeGap
        rightMargin: AppTheme.largeGap
        bottomMargin: AppTheme.largeGap
        chapters: Player.chapters
        book: Player.currentBook
        markedIndex: Player.currentIndex
        listenedCount: Player.listenedChapters
        onChapterTap: index => Player.playChapter(index)

        above: Column {
            id: body
            width: scroller.width - scroller.leftMargin - scroller.rightMargin
            topPadding: AppTheme.largeGap + AppTheme.margin

            // The cover gives way in a short window, so that the titles and the whole transport fit
            // in the first screen without scrolling; below a thumbnail's size the page scrolls instead.
            readonly property real roomForCover: scroller.height - 2 * AppTheme.largeGap - topPadding
                                                 - titleText.implicitHeight
                                                 - (readersText.visible ? readersText.implicitHeight : 0)
                                                 - (authorText.visible ? authorText.implicitHeight : 0)
                                                 - controls.implicitHeight
            readonly property real coverSize: Math.max(96, Math.min(240, roomForCover))

            CoverImage {
                objectName: "playerCover"
                anchors.horizontalCenter: parent.horizontalCenter
                width: body.coverSize
                height: body.coverSize
                radius: AppTheme.cardRadius
                iconSize: Math.min(80, Math.round(body.coverSize / 3))
                book: page.book
                placeholderWhileLoading: false
                placeholderOnFailure: false
            }

            Text {
                id: titleText
                objectName: "playerTitle"
                topPadding: AppTheme.largeGap
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Player.chapters.count > 0 ? Player.currentChapterTitle : page.book.title
                color: AppTheme.mainText
                font.pixelSize: AppTheme.titleSize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                id: readersText
                objectName: "playerReaders"
                topPadding: AppTheme.smallGap
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text.length > 0
                text: Player.currentChapterReaders
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.smallTextSize
            }

            Text {
                id: authorText
                objectName: "playerAuthor"
                topPadding: AppTheme.gap
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.book.hasAuthor
                text: page.book.author
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.bodyTextSize
            }

            FullPlayerControls {
                id: controls
                objectName: "playerControls"
                topPadding: AppTheme.sectionGap
                width: parent.width
            }

            PlayerBookmarks {
                id: playerBookmarks
                objectName: "playerBookmarksSection"
                topPadding: AppTheme.sectionGap
                width: parent.width
                bookId: page.hasBook ? page.book.id : ""
            }

            Text {
                objectName: "playerChaptersHeading"
                topPadding: AppTheme.sectionGap
                bottomPadding: AppTheme.gap
                text: qsTr("Capítulos")
                color: AppTheme.mainText
                font.pixelSize: AppTheme.itemTitleSize
                font.weight: Font.Medium
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }
}
