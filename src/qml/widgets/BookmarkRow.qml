// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// One bookmark: its time and chapter, its note and the day it was made. A tap asks to go there; its
// buttons ask to change the note and to delete it.
ListTile {
    id: root

    property string time
    property string chapterTitle
    property string note
    property string date
    signal editRequested
    signal deleteRequested

    interactive: true
    title: time + " · " + chapterTitle
    // Long chapter titles beside two buttons need room on a phone.
    titleLines: 2
    Accessible.name: qsTr("Marcador: %1, %2").arg(chapterTitle).arg(time)
    Accessible.description: note

    leading: AppIcon {
        icon: "bookmark"
        color: AppTheme.accentText
    }

    below: Column {
        width: parent.width

        Text {
            objectName: "bookmarkNote"
            width: parent.width
            visible: root.note.length > 0
            text: root.note
            color: AppTheme.mainText
            font.pixelSize: AppTheme.bodyTextSize
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }

        Text {
            objectName: "bookmarkDate"
            width: parent.width
            text: root.date
            color: AppTheme.mutedText
            font.pixelSize: AppTheme.smallTextSize
            Accessible.ignored: true
        }
    }

    trailing: Row {
        ToolButton {
            objectName: "bookmarkEdit"
            icon.source: AppTheme.icon("edit")
            icon.color: AppTheme.mutedText
            Accessible.name: qsTr("Editar nota")
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Editar nota")
            onClicked: root.editRequested()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }

        ToolButton {
            objectName: "bookmarkDelete"
            icon.source: AppTheme.icon("delete_outline")
            icon.color: AppTheme.mutedText
            Accessible.name: qsTr("Eliminar marcador")
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Eliminar marcador")
            onClicked: root.deleteRequested()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }
}
