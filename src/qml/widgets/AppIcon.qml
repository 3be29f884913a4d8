// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// One of the bundled icons, tinted with `color`. Decorative: screen readers skip it, the control
// around it carries the name.
Image {
    id: root

    // File name of the icon without extension, e.g. "headphones".
    property string icon
    property int size: 24
    property color color: AppTheme.mainText

    width: size
    height: size
    sourceSize.width: Math.ceil(size * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    source: icon.length > 0 ? "image://icon/" + icon + "/" + root.color.toString().substring(1) : ""
    Accessible.ignored: true
}
