// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Quillora

// The destinations of the app, one button each ({label, icon, selectedIcon} in `destinations`): as a
// bottom bar (icon over label, spread across the width), or with `rail` as the side rail: extended
// (icon beside label, one row each) or, with `compact` too, narrow (icon over label, one under the
// other). The selected one shows its filled icon on the indicator and its label in accent. Each is
// reached by Tab and read as a page tab by screen readers, the selected one marked selected. A tab
// button rather than a plain button: Qt Quick Controls give a control its own role once a screen
// reader is on, over any role the QML declares.
Rectangle {
    id: root

    property list<var> destinations
    property int currentIndex: 0
    property bool rail: false
    property bool compact: false
    signal destinationChosen(int index)

    // The label under the icon: the bottom bar and the compact rail.
    readonly property bool stacked: !rail || compact

    implicitWidth: rail ? (compact ? 80 : 256) : 0
    implicitHeight: rail ? 0 : 80
    color: AppTheme.surface
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Secciones")

    Grid {
        anchors.fill: parent
        anchors.topMargin: root.rail ? AppTheme.gap : 0
        columns: root.rail ? 1 : Math.max(1, root.destinations.length)

        Repeater {
            model: root.destinations

            delegate: T.TabButton {
                id: item

                required property var modelData
                required property int index
                readonly property bool selected: index === root.currentIndex

                objectName: "navigationItem" + index
                width: root.rail ? root.width : root.width / Math.max(1, root.destinations.length)
                height: !root.rail ? root.height : root.compact ? 72 : 56
                text: modelData.label
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                // The selection is the shell's index, not a checked state of the button.
                checkable: false
                Accessible.name: text
                Accessible.selected: selected
                Accessible.onPressAction: clicked()
                onClicked: root.destinationChosen(index)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                Rectangle {
                    id: indicator
                    x: root.stacked ? (parent.width - width) / 2 : AppTheme.margin
                    y: !root.stacked ? (parent.height - height) / 2 : root.rail ? AppTheme.smallGap : AppTheme.mediumGap
                    width: root.rail && !root.compact ? 56 : 64
                    height: 32
                    radius: height / 2
                    color: item.selected ? AppTheme.navigationIndicator : item.hovered ? AppTheme.hoverOverlay : "transparent"

                    FocusMark {
                        target: item
                        radius: parent.radius
                    }

                    AppIcon {
                        anchors.centerIn: parent
                        icon: item.selected ? item.modelData.selectedIcon : item.modelData.icon
                        color: item.selected ? AppTheme.mainText : AppTheme.mutedText
                    }
                }

                Text {
                    objectName: "navigationLabel"
                    x: root.stacked ? (parent.width - width) / 2 : indicator.x + indicator.width + AppTheme.mediumGap
                    y: root.stacked ? indicator.y + indicator.height + AppTheme.smallGap : (parent.height - height) / 2
                    text: item.text
                    color: item.selected ? AppTheme.accentText : AppTheme.mutedText
                    font.pixelSize: root.stacked ? AppTheme.navigationLabelSize : AppTheme.bodyTextSize
                    font.weight: item.selected ? Font.DemiBold : Font.Medium
                    Accessible.ignored: true
                }

                contentItem: null
                background: null
            }
        }
    }
}
