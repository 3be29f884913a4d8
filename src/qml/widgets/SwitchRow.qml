// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// A setting that is on or off (`checked`), as a list row. A tap anywhere on the row flips it; the
// switch is the row's one keyboard and screen reader stop, named by the row's title, so the row
// itself takes no focus and is not read apart from it.
ListTile {
    id: root

    property string iconName
    // The switch's name, for tests.
    property string switchName

    signal switched(bool on)

    interactive: true
    focusPolicy: Qt.NoFocus
    checkable: false
    Accessible.ignored: true
    onTapped: switched(!checked)
    leading: AppIcon {
        icon: root.iconName
        color: AppTheme.accent
    }
    trailing: AppSwitch {
        objectName: root.switchName
        checked: root.checked
        Accessible.name: root.title
        Accessible.description: root.subtitle
        onToggled: {
            root.switched(checked)
            // The setting decides: the switch shows what it holds, not what was asked.
            checked = Qt.binding(() => root.checked)
        }
    }
}
