// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Templates as T
import Quillora

// The keyboard focus mark: an accent outline, shown while `target` has the focus from the keyboard
// (or whenever `shown` says, for a text field, which shows its focus however it came). It fills its
// parent (the control's background, or the part of the control it rings); the accent keeps at least
// 3:1 contrast against every background of the app. Every control draws its focus with this mark.
Rectangle {
    property T.Control target: null
    property bool shown: target !== null && target.visualFocus
    // How far inside the parent's edge the outline is drawn; a negative inset draws it outside.
    property real inset: 0

    anchors.fill: parent
    anchors.margins: inset
    radius: AppTheme.cardRadius
    color: "transparent"
    border.width: AppTheme.focusMarkWidth
    border.color: AppTheme.focusMark
    visible: shown
}
