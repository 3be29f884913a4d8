import QtQuick
import QtQuick.Controls
import Quillora

// The full player: the book's cover and titles, the transport controls, the sleep-timer menu and the
// book's chapters, any of which can be started from here. Everything follows the playback service as
// it moves from chapter to chapter; without a current book the page only says so.
Page {
    id: page
    objectName: "playerPage"

    readonly property bool hasBook: Player.hasBook
    readonly property var book: Player.currentBook
    // Transport keys apply while this page is the one on top.
    readonly property var appWindow: ApplicationWindow.window
    readonly property bool onTop: visible && StackView.status === StackView.Active

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: ActionToolBar {
        objectName: "playerToolBar"
        title: page.hasBook ? page.book.title : ""
        onBackTriggered: page.appWindow.back()

        ToolButton {
            id: sleepButton
            objectName: "sleepTimerButton"
            visible: page.hasBook
            icon.source: AppTheme.icon("timer")
            icon.color: AppTheme.mainText
            ToolTip.visible: hovered
            ToolTip.text: "Temporizador de sueño"
            Accessible.name: "Temporizador de sueño"
            onClicked: sleepMenu.open()

            SleepTimerMenu {
                id: sleepMenu
                y: sleepButton.height
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: page.onTop
        onActivated: page.appWindow.back()
    }

    PlaybackShortcuts {
        enabled: page.onTop && page.hasBook
    }

    Text {
        objectName: "nothingPlaying"
        anchors.centerIn: parent
        visible: !page.hasBook
        text: "No hay nada reproduciéndose"
        color: AppTheme.mainText
        font.pixelSize: AppTheme.bodyTextSize
    }

    Flickable {
        id: scroller
        objectName: "playerScroller"
        anchors.fill: parent
        visible: page.hasBook
        contentWidth: width
        contentHeight: body.implicitHeight + 48
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 24
            y: 24
            width: scroller.width - 48

            Item {
                width: 1
                height: 16
            }

            Artwork {
                objectName: "playerCover"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 240
                height: 240
                radius: 16
                source: CoverArt.urlFor(page.book)
                placeholderOnFailure: false
            }

            Item {
                width: 1
                height: 24
            }

            Text {
                objectName: "playerTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Player.chapters.count > 0 ? Player.currentChapterTitle : page.book.title
                color: AppTheme.mainText
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            Item {
                width: 1
                height: 8
                visible: author.visible
            }

            Text {
                id: author
                objectName: "playerAuthor"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.book.hasAuthor
                text: page.book.author
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.bodyTextSize
            }

            Item {
                width: 1
                height: 32
            }

            FullPlayerControls {
                objectName: "playerControls"
                width: parent.width
            }

            Item {
                width: 1
                height: 32
            }

            Text {
                objectName: "playerChaptersHeading"
                text: "Capítulos"
                color: AppTheme.mainText
                font.pixelSize: 16
                font.weight: Font.Medium
            }

            Item {
                width: 1
                height: 8
            }

            ChapterList {
                objectName: "playerChapters"
                width: parent.width
                chapters: Player.chapters
                currentIndex: Player.currentIndex
                listenedCount: Player.listenedChapters
                onChapterTap: index => Player.playChapter(index)
            }
        }
    }
}
