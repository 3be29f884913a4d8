// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// A setting that is on or off (`checked`), as a list row: the whole row takes the focus and the taps,
// and screen readers read it as a check box.
ListTile {
    id: root

    property string iconName
    // The switch's name, for tests.
    property string switchName

    signal switched(bool on)

    interactive: true
    checkable: false
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onTapped: switched(!checked)
    leading: AppIcon {
        icon: root.iconName
        color: AppTheme.accent
    }
    trailing: AppSwitch {
        objectName: root.switchName
        checked: root.checked
        onToggled: root.switched(checked)
    }
}
