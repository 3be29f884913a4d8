// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A modal question with a text button that answers no and a filled button that answers yes, centred
// on the window over a dimmed screen. "accepted" is the yes; any other way of closing it is a no.
// Without `cancelable` only the filled button shows; a dialog may replace the text with its own
// content.
Dialog {
    id: root

    property string text
    property string cancelText: qsTr("Cancelar")
    property string confirmText: qsTr("Aceptar")
    property bool cancelable: true

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * AppTheme.largeGap : 320, 400)
    modal: true
    padding: AppTheme.largeGap
    topPadding: AppTheme.margin
    bottomPadding: AppTheme.gap

    background: Rectangle {
        radius: 28
        color: AppTheme.surface
    }

    header: Label {
        objectName: "dialogTitle"
        text: root.title
        leftPadding: AppTheme.largeGap
        rightPadding: AppTheme.largeGap
        topPadding: AppTheme.largeGap
        color: AppTheme.mainText
        font.pixelSize: AppTheme.toolbarTitleSize
        wrapMode: Text.Wrap
    }

    contentItem: Label {
        objectName: "dialogText"
        text: root.text
        color: AppTheme.mutedText
        font.pixelSize: AppTheme.bodyTextSize
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        spacing: AppTheme.gap
        padding: AppTheme.largeGap
        topPadding: 0
        background: Item {}

        Button {
            objectName: "dialogCancel"
            visible: root.cancelable
            text: root.cancelText
            Accessible.name: text
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.accentText
            onClicked: root.reject()
        }

        Button {
            id: confirm
            objectName: "dialogConfirm"
            text: root.confirmText
            Accessible.name: text
            font.capitalization: Font.MixedCase
            onClicked: root.accept()

            contentItem: Text {
                text: confirm.text
                font: confirm.font
                color: AppTheme.textOnAccent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            background: Rectangle {
                implicitWidth: 64
                implicitHeight: 40
                radius: 20
                color: confirm.down ? AppTheme.pressedAccent : AppTheme.accent

                FocusMark {
                    target: confirm
                    inset: -AppTheme.focusMarkWidth - 2
                    radius: height / 2
                }
            }
        }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }
}
