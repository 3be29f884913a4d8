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
        navigation.push(Qt.resolvedUrl("pages/BookDetailPage.qml"), {
                            "book": book
                        })
    }

    // Pushes the full player screen above the shell.
    function openPlayer() {
        navigation.push(Qt.resolvedUrl("pages/PlayerPage.qml"))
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

    // The latest failure of an operation nobody waited for, on whichever page is shown. Built with the
    // first notice, so that it costs the first frame nothing.
    Loader {
        id: noticeBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: false
        source: Qt.resolvedUrl("widgets/SnackBar.qml")
        onLoaded: {
            item.objectName = "noticeBar"
            item.duration = 6000
            item.actionTriggered.connect(Notices.retryLatest)
        }
    }

    Connections {
        target: Notices
        function onReported() {
            noticeBar.active = true
            noticeBar.item.show(Notices.latestMessage, Notices.latestRetryable ? "Reintentar" : "")
        }
    }
}
