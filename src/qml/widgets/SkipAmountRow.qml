// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// One skip amount of the settings, chosen among the amounts offered, as a list row.
ListTile {
    id: root

    property string iconName
    property int seconds

    signal chosen(int seconds)

    // Beside the choice, a narrow window leaves the title little room: it wraps rather than being cut.
    titleLines: 2

    leading: AppIcon {
        icon: root.iconName
        color: AppTheme.accent
    }
    trailing: ComboBox {
        id: choice
        objectName: root.objectName + "Choice"
        model: Settings.skipChoices
        displayText: qsTr("%1 s").arg(root.seconds)
        implicitContentWidthPolicy: ComboBox.WidestTextWhenCompleted
        Accessible.name: qsTr("%1: %n segundos", "", root.seconds).arg(root.title)
        // The shown amount as plain text: the combo box alone is read, by its name.
        contentItem: Text {
            leftPadding: AppTheme.mediumGap
            rightPadding: AppTheme.gap
            text: choice.displayText
            font: choice.font
            color: AppTheme.mainText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        FocusMark {
            target: choice
            radius: 4
        }
        delegate: ItemDelegate {
            required property int modelData
            text: qsTr("%1 s").arg(modelData)
        }
        onActivated: index => root.chosen(Settings.skipChoices[index])
    }
}
