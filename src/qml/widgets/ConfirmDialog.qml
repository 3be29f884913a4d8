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
    property string cancelText: "Cancelar"
    property string confirmText: "Aceptar"
    property bool cancelable: true

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 400)
    modal: true
    padding: 24
    topPadding: 16
    bottomPadding: 8

    background: Rectangle {
        radius: 28
        color: AppTheme.surface
    }

    header: Label {
        objectName: "dialogTitle"
        text: root.title
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        color: AppTheme.mainText
        font.pixelSize: 22
        wrapMode: Text.Wrap
    }

    contentItem: Label {
        objectName: "dialogText"
        text: root.text
        color: AppTheme.mutedText
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        spacing: 8
        padding: 24
        topPadding: 0
        background: Item {}

        Button {
            objectName: "dialogCancel"
            visible: root.cancelable
            text: root.cancelText
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.accent
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }

        Button {
            id: confirm
            objectName: "dialogConfirm"
            text: root.confirmText
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole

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
                color: confirm.down ? Qt.darker(AppTheme.accent, 1.15) : AppTheme.accent
            }
        }
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }
}
