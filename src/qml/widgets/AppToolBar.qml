// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A page's top bar: no shadow, an optional back control at the start edge, the title after it and the
// page's actions (the bar's children) at the end edge. The back control goes back through Navigation.
ToolBar {
    id: root

    property string title
    property bool showBack: false
    property color backgroundColor: AppTheme.pageBackground
    default property alias actions: actionRow.data

    Material.elevation: 0
    Material.foreground: AppTheme.mainText
    implicitHeight: AppTheme.toolbarHeight

    background: Rectangle {
        color: root.backgroundColor
    }

    // Made only for a page that goes back.
    Loader {
        id: back
        x: AppTheme.smallGap
        anchors.verticalCenter: parent.verticalCenter
        active: root.showBack
        visible: active
        sourceComponent: ToolButton {
            id: backButton
            objectName: "backButton"
            icon.source: AppTheme.icon("arrow_back")
            icon.color: AppTheme.mainText
            Accessible.name: qsTr("Volver")
            Accessible.onPressAction: clicked()
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Volver")
            onClicked: Navigation.back()

            FocusMark {
                target: backButton
                radius: width / 2
            }
        }
    }

    Text {
        objectName: "toolbarTitle"
        anchors.left: root.showBack ? back.right : parent.left
        anchors.leftMargin: root.showBack ? AppTheme.smallGap : AppTheme.margin
        anchors.right: actionRow.left
        anchors.rightMargin: AppTheme.gap
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        color: AppTheme.mainText
        font.pixelSize: AppTheme.toolbarTitleSize
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.smallGap
        anchors.verticalCenter: parent.verticalCenter
    }
}
