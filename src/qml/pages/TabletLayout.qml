// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Layouts
import Quillora

// The shell's wide layout: the side rail, compact up to a window as wide as a desktop's, and the
// selected screen alone beside it.
RowLayout {
    id: root
    objectName: "tabletLayout"
    spacing: 0

    required property MainShell shell

    NavigationBar {
        objectName: "navigationRail"
        rail: true
        compact: root.width < AppTheme.extendedRailBreakpoint
        Layout.fillHeight: true
        destinations: root.shell.destinations
        currentIndex: root.shell.currentIndex
        onDestinationChosen: index => root.shell.select(index)
    }

    Rectangle {
        objectName: "railDivider"
        Layout.fillHeight: true
        implicitWidth: 1
        color: AppTheme.divider
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 0

        Loader {
            objectName: "tabletScreen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: root.shell.screens[root.shell.currentIndex]
        }

        MiniPlayerSlot {
            Layout.fillWidth: true
        }
    }
}
