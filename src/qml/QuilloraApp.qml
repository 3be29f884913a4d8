import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// The root of the UI: the window, the dark theme and the navigation stack with the shell at its
// bottom. Every page pushed above the shell goes through openBook and openPlayer.
ApplicationWindow {
    id: app
    objectName: "app"

    title: "Quillora"
    width: 400
    height: 800
    visible: true
    color: AppTheme.pageBackground

    Material.theme: Material.Dark
    Material.primary: AppTheme.accent
    Material.accent: AppTheme.accent
    Material.background: AppTheme.pageBackground
    Material.foreground: AppTheme.mainText

    // Pushes the book's detail screen above the shell.
    function openBook(book) {
        navigation.push(bookPage, {
                            "book": book
                        })
    }

    // Pushes the full player screen above the shell.
    function openPlayer() {
        navigation.push(playerPage)
    }

    // Closes the page on top, back to the one it was opened from.
    function back() {
        if (navigation.depth > 1)
            navigation.pop()
    }

    StackView {
        id: navigation
        objectName: "navigation"
        anchors.fill: parent
        initialItem: MainShell {}
    }

    Shortcut {
        sequences: [StandardKey.Back]
        enabled: navigation.depth > 1
        onActivated: app.back()
    }

    // The latest failure of an operation nobody waited for, on whichever page is shown.
    SnackBar {
        id: noticeBar
        objectName: "noticeBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        duration: 6000
        onActionTriggered: Notices.retryLatest()
    }

    Connections {
        target: Notices
        function onReported() {
            noticeBar.show(Notices.latestMessage, Notices.latestRetryable ? "Reintentar" : "")
        }
    }

    Component {
        id: bookPage

        BookDetailPage {}
    }

    Component {
        id: playerPage

        PlayerPage {}
    }
}
