// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import Quillora

// The app's slider: a thin track filled in accent up to the thumb, and a round thumb that grows
// while held and is ringed while the slider has the keyboard focus. No shadows, no halo.
Slider {
    id: root

    leftPadding: 0
    rightPadding: 0
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        x: root.leftPadding
        y: root.topPadding + (root.availableHeight - height) / 2
        implicitWidth: 200
        implicitHeight: 4
        width: root.availableWidth
        height: implicitHeight
        radius: height / 2
        color: AppTheme.raisedSurface

        Rectangle {
            width: root.visualPosition * parent.width
            height: parent.height
            radius: parent.radius
            color: AppTheme.accent
        }
    }

    handle: Rectangle {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + (root.availableHeight - height) / 2
        implicitWidth: root.pressed ? 20 : 16
        implicitHeight: implicitWidth
        radius: width / 2
        color: root.enabled ? AppTheme.accent : AppTheme.raisedSurface
        border.width: root.visualFocus ? AppTheme.focusMarkWidth : 0
        border.color: AppTheme.mainText
    }
}
