// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Quillora

// The root of the UI: the window, the dark theme and the page stack with the shell at its bottom.
// Pages above the shell are pushed and popped as the screens ask through Navigation.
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

    StackView {
        id: navigation
        objectName: "navigation"
        anchors.fill: parent
        initialItem: MainShell {}
    }

    // For each page above the shell, the control that had the focus when it opened (and whether the
    // keyboard had put it there), given the focus back when the page closes.
    property var focusBeforePages: []

    function openPage(page: url, properties: var) {
        const focused = activeFocusItem as T.Control
        focusBeforePages.push({
                                  "item": activeFocusItem,
                                  "keyboard": focused !== null && focused.visualFocus
                              })
        navigation.push(page, properties)
    }

    Connections {
        target: Navigation

        function onBookRequested(target: book) {
            app.openPage(Qt.resolvedUrl("pages/BookDetailPage.qml"), {
                             "book": target
                         })
        }

        function onPlayerRequested() {
            app.openPage(Qt.resolvedUrl("pages/PlayerPage.qml"), {})
        }

        function onFavoritesRequested() {
            app.openPage(Qt.resolvedUrl("pages/FavoritesPage.qml"), {})
        }

        function onBookmarksRequested() {
            app.openPage(Qt.resolvedUrl("pages/BookmarksPage.qml"), {})
        }

        function onBackRequested() {
            if (navigation.depth <= 1)
                return
            navigation.pop()
            const before = app.focusBeforePages.pop()
            if (before && before.item && before.item.visible)
                before.item.forceActiveFocus(before.keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left", "Back"]
        enabled: navigation.depth > 1
        onActivated: Navigation.back()
    }

    // The search field from any screen: the pages above the shell close first.
    Shortcut {
        sequences: ["Ctrl+F", "/"]
        onActivated: {
            navigation.pop(null, StackView.Immediate)
            app.focusBeforePages = []
            Navigation.openSearch()
        }
    }

    // Quits the way the tray's "Salir" does, whether or not the window would close to the tray.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    // The latest failure of an operation nobody waited for, on whichever page is shown. Built with the
    // first notice, so that it costs the first frame nothing, and kept: it follows the notices from
    // then on.
    Loader {
        id: noticeBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: false
        source: Qt.resolvedUrl("widgets/NoticeBar.qml")
    }

    Component.onCompleted: Notices.reported.connect(() => noticeBar.active = true)
}
