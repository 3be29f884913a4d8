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
    trailing: AppComboBox {
        objectName: root.objectName + "Choice"
        model: Settings.skipChoices
        displayText: qsTr("%1 s").arg(root.seconds)
        Accessible.name: qsTr("%1: %n segundos", "", root.seconds).arg(root.title)
        delegate: ItemDelegate {
            required property int modelData
            text: qsTr("%1 s").arg(modelData)
        }
        onActivated: index => root.chosen(Settings.skipChoices[index])
    }
}
