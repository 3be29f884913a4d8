// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Templates as T
import Quillora

// The keyboard focus mark: an accent outline around `target` while it has the focus from the
// keyboard. Place it inside the control's background.
Rectangle {
    required property T.Control target
    // How far inside the target's edge the outline is drawn.
    property real inset: 0

    x: inset
    y: inset
    width: target.width - 2 * inset
    height: target.height - 2 * inset
    radius: AppTheme.cardRadius
    color: "transparent"
    border.width: AppTheme.focusMarkWidth
    border.color: AppTheme.focusMark
    visible: target.visualFocus
}
