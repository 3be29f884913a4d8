import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// A page's top bar: page background, no shadow, the title at the start edge and an optional back
// control before it.
ToolBar {
    id: root

    property string title
    property bool showBack: false
    signal backTriggered

    Material.elevation: 0
    Material.foreground: AppTheme.mainText
    implicitHeight: 64

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: root.showBack ? 4 : 16
        anchors.rightMargin: 16
        spacing: 4

        // Made only for a page that goes back.
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: root.showBack
            visible: active
            sourceComponent: ToolButton {
                objectName: "backButton"
                icon.source: AppTheme.icon("arrow_back")
                icon.color: AppTheme.mainText
                onClicked: root.backTriggered()
            }
        }

        Text {
            objectName: "toolbarTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (root.showBack ? 52 : 0)
            text: root.title
            color: AppTheme.mainText
            font.pixelSize: AppTheme.toolbarTitleSize
            elide: Text.ElideRight
        }
    }
}
