// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// A list row: an optional leading item, a title, an optional subtitle line or item below it, and an
// optional trailing item. With `interactive` it takes the keyboard focus and `tapped` fires on a tap,
// and on Enter or Space while it has the focus; screen readers read its title. A row that is not
// interactive is not one object to screen readers: they read the control it holds (named by the row)
// or, when it holds none, its texts.
AbstractButton {
    id: root

    property string title
    property string subtitle
    // Items placed before the texts, after them, and under the title in place of the subtitle text
    // (a slider, for instance).
    property alias leading: leadingItem.data
    property alias trailing: trailingItem.data
    property alias below: belowItem.data
    property bool interactive: false
    horizontalPadding: AppTheme.margin
    property color titleColor: AppTheme.mainText
    // Lines the title may take before it is cut short.
    property int titleLines: 1
    signal tapped

    implicitHeight: Math.max(56, texts.implicitHeight + 2 * AppTheme.gap)
    implicitWidth: 200
    padding: 0
    hoverEnabled: interactive
    focusPolicy: interactive ? Qt.StrongFocus : Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.ignored: !interactive
    Accessible.name: title
    Accessible.description: subtitle

    onClicked: {
        if (interactive)
            tapped()
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        objectName: "tileTapArea"
        color: !root.interactive ? "transparent" : root.down ? AppTheme.pressOverlay : root.hovered ? AppTheme.hoverOverlay
                                                                                                : "transparent"

        FocusMark {
            target: root
            radius: AppTheme.smallCoverRadius
        }
    }

    Item {
        id: leadingItem
        readonly property bool active: children.length > 0
        anchors.left: parent.left
        anchors.leftMargin: root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }

    Column {
        id: texts
        anchors.left: leadingItem.active ? leadingItem.right : parent.left
        anchors.leftMargin: leadingItem.active ? AppTheme.margin : root.horizontalPadding
        anchors.right: trailingItem.active ? trailingItem.left : parent.right
        anchors.rightMargin: trailingItem.active ? AppTheme.margin : root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.hairlineGap
        // Screen readers read the texts themselves only where neither the row nor a control in it
        // speaks for them.
        readonly property bool readAlone: !root.interactive && !trailingItem.active && !belowItem.visible

        Text {
            objectName: "tileTitle"
            width: parent.width
            text: root.title
            color: root.titleColor
            font.pixelSize: AppTheme.itemTitleSize
            elide: Text.ElideRight
            wrapMode: root.titleLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: root.titleLines
            Accessible.name: text
            Accessible.ignored: !texts.readAlone
        }

        Text {
            objectName: "tileSubtitle"
            width: parent.width
            visible: root.subtitle.length > 0 && !belowItem.visible
            text: root.subtitle
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.bodyTextSize
            wrapMode: Text.Wrap
            Accessible.name: text
            Accessible.ignored: !texts.readAlone
        }

        Item {
            id: belowItem
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
            visible: children.length > 0
        }
    }

    Item {
        id: trailingItem
        readonly property bool active: children.length > 0
        anchors.right: parent.right
        anchors.rightMargin: root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }
}
