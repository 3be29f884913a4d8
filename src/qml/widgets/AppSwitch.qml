// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The app's switch: a track with a thumb that grows when on, drawn without shadows. Tab reaches it
// and Space flips it (a click does not take the focus); screen readers hear it as a check box with
// its state. Give it an `Accessible.name`.
Switch {
    id: root

    focusPolicy: Qt.TabFocus
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()

    // Flips the switch as a tap does.
    function flip() {
        toggle()
        toggled()
    }

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: height / 2
        color: root.checked ? AppTheme.accent : AppTheme.raisedSurface
        border.width: root.checked ? 0 : 2
        border.color: AppTheme.mutedText

        FocusMark {
            target: root
            inset: -AppTheme.focusMarkWidth - 2
            radius: height / 2
        }

        Rectangle {
            readonly property real size: root.checked ? 24 : 16
            width: size
            height: size
            radius: size / 2
            x: root.checked ? parent.width - width - AppTheme.smallGap : AppTheme.gap
            anchors.verticalCenter: parent.verticalCenter
            color: root.checked ? AppTheme.textOnAccent : AppTheme.mutedText

            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }
}
