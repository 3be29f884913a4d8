// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A failure told in place of what could not be loaded, with "Reintentar" to ask again.
Column {
    id: root

    property alias text: message.text
    property alias horizontalAlignment: message.horizontalAlignment

    signal retry

    spacing: AppTheme.gap

    Text {
        id: message
        objectName: root.objectName + "Text"
        width: root.width
        color: AppTheme.mainText
        font.pixelSize: AppTheme.bodyTextSize
        wrapMode: Text.Wrap
    }

    Button {
        id: retryButton
        objectName: root.objectName + "Retry"
        anchors.horizontalCenter: message.horizontalAlignment === Text.AlignHCenter ? root.horizontalCenter
                                                                                    : undefined
        text: qsTr("Reintentar")
        Accessible.name: text
        Accessible.description: message.text
        flat: true
        Material.foreground: AppTheme.accentText
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: root.retry()

        FocusMark {
            target: retryButton
            radius: AppTheme.smallCoverRadius
        }
    }
}
