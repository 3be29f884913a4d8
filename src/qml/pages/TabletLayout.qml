import QtQuick
import QtQuick.Layouts
import Quillora

// The shell's wide layout: the side rail, and the selected screen alone beside it. Loaded by the
// shell, whose `shell` it reads.
RowLayout {
    objectName: "tabletLayout"
    spacing: 0

    NavigationRail {
        objectName: "navigationRail"
        Layout.fillHeight: true
        destinations: shell.destinations
        currentIndex: shell.currentIndex
        onDestinationChosen: index => shell.select(index)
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
            source: shell.screens[shell.currentIndex]
        }

        Loader {
            Layout.fillWidth: true
            sourceComponent: shell.miniPlayerSlot
        }
    }
}
