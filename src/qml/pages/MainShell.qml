// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// The first screen: the four destinations, with a bottom navigation bar when the window's shortest
// side is under the tablet breakpoint and an extended side rail from it on, and the mini player
// while a book is loaded. On the narrow layout all four screens are built right after the first
// frame and kept; on the wide layout only the selected screen exists, and coming back to a screen
// builds it afresh.
Item {
    id: shell
    objectName: "mainShell"

    // The selected destination, 0 to 3. Not stored: every start opens on home.
    property int currentIndex: 0
    readonly property bool tabletLayout: Math.min(width, height) >= AppTheme.tabletBreakpoint

    readonly property list<var> destinations: [
        {
            "label": qsTr("Inicio"),
            "icon": "home_outline",
            "selectedIcon": "home"
        },
        {
            "label": qsTr("Explorar"),
            "icon": "search",
            "selectedIcon": "search_filled"
        },
        {
            "label": qsTr("Descargas"),
            "icon": "download_outline",
            "selectedIcon": "download"
        },
        {
            "label": qsTr("Ajustes"),
            "icon": "settings_outline",
            "selectedIcon": "settings"
        }
    ]
    // By address rather than as components, so a screen's types are only read when it is built.
    readonly property list<url> screens: [Qt.resolvedUrl("HomePage.qml"), Qt.resolvedUrl("ExplorePage.qml"),
        Qt.resolvedUrl("DownloadsPage.qml"), Qt.resolvedUrl("SettingsPage.qml")]

    // Set once the window has shown its first frame.
    property bool firstFrameShown: false

    Connections {
        target: shell.Window.window
        enabled: !shell.firstFrameShown
        function onFrameSwapped() {
            shell.firstFrameShown = true
        }
    }

    function select(index: int) {
        currentIndex = index
    }

    // Explore is built by the time it is selected (the wide layout builds it then, the narrow one
    // at once if it had not yet), so its field can take the focus right after.
    Connections {
        target: Navigation
        function onSearchRequested() {
            shell.select(1)
            Navigation.focusSearchField()
        }
    }

    // Set once the window is complete, so that the layout is chosen from the size the window opens at
    // (the program places it before it makes it), not from the sizes it passes through while being
    // made: the first layout built is the one it keeps.
    property bool completed: false

    Timer {
        interval: 0
        running: true
        onTriggered: shell.completed = true
    }

    readonly property bool layoutShown: completed && width > 0 && height > 0

    // The wide layout by address, so that a phone never reads its types.
    Loader {
        objectName: "layoutLoader"
        anchors.fill: parent
        active: shell.layoutShown && shell.tabletLayout
        Component.onCompleted: setSource(Qt.resolvedUrl("TabletLayout.qml"), {
                                             "shell": shell
                                         })
    }

    Repeater {
        model: shell.layoutShown && !shell.tabletLayout ? 1 : 0

        // Anchors rather than layouts: the narrow layout is on the first frame, and QtQuick.Layouts
        // is a module of its own to load.
        Item {
            objectName: "phoneLayout"
            width: shell.width
            height: shell.height

            Item {
                objectName: "phoneScreens"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: miniPlayerArea.top

                // All four screens are built at start and kept; only the selected one shows. Only it
                // is built before the first frame; the others are built once it is on screen, without
                // holding up later frames.
                Repeater {
                    model: 4

                    Loader {
                        required property int index
                        anchors.fill: parent
                        visible: index === shell.currentIndex
                        active: index === shell.currentIndex || shell.firstFrameShown
                        asynchronous: index !== shell.currentIndex
                        source: shell.screens[index]
                    }
                }
            }

            MiniPlayerSlot {
                id: miniPlayerArea
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: navigationBar.top
            }

            NavigationBar {
                id: navigationBar
                objectName: "navigationBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                destinations: shell.destinations
                currentIndex: shell.currentIndex
                onDestinationChosen: index => shell.select(index)
            }
        }
    }
}
