import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A section title at the start edge; with `hasAction`, a "Ver todo" text button at the end edge.
Item {
    id: root

    property string title
    property bool hasAction: false
    signal actionTriggered

    implicitHeight: 24 + row.implicitHeight + 12

    Item {
        id: row
        x: 16
        y: 24
        width: root.width - 32
        implicitHeight: Math.max(titleText.implicitHeight, action.visible ? action.implicitHeight : 0)
        height: implicitHeight

        Text {
            id: titleText
            objectName: "sectionTitle"
            anchors.left: parent.left
            anchors.right: action.visible ? action.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: AppTheme.mainText
            font.pixelSize: 20
            font.weight: Font.Bold
            elide: Text.ElideRight
        }

        // Made only for a section that has the action.
        Loader {
            id: action
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            active: root.hasAction
            visible: active
            sourceComponent: Button {
                objectName: "seeAllButton"
                flat: true
                Material.foreground: AppTheme.accent
                text: "Ver todo"
                font.capitalization: Font.MixedCase
                topInset: 0
                bottomInset: 0
                implicitHeight: 36
                onClicked: root.actionTriggered()
            }
        }
    }
}
