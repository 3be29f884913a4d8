// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Quillora

// The place of the mini player below the shell's screens: it holds the bar while a book is loaded.
// By address, so that the bar's types are only read once a book is.
Loader {
    objectName: "miniPlayerSlot"
    active: Player.hasBook
    visible: active
    source: Qt.resolvedUrl("MiniPlayer.qml")
}
