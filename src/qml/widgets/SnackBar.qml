import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora

// A short notice along the bottom edge of its owner, shown for `duration` ms. A new notice replaces
// the one on show and starts its time afresh. A notice given an action label shows it as a button;
// choosing it hides the notice.
Rectangle {
    id: root
    objectName: "snackBar"

    readonly property alias text: label.text
    property string actionText: ""
    property int duration: 4000

    signal actionTriggered

    function show(message, action) {
        label.text = message
        actionText = action === undefined ? "" : action
        visible = true
        hideTimer.restart()
    }

    visible: false
    implicitHeight: Math.max(48, row.implicitHeight + 28)
    color: AppTheme.mainText
    z: 10

    // Taps on the notice do not reach what lies under it.
    MouseArea {
        anchors.fill: parent
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            id: label
            objectName: "snackBarText"
            Layout.fillWidth: true
            color: AppTheme.pageBackground
            font.pixelSize: AppTheme.bodyTextSize
            wrapMode: Text.Wrap
        }

        Button {
            objectName: "snackBarAction"
            visible: root.actionText !== ""
            text: root.actionText
            flat: true
            Accessible.name: root.actionText
            onClicked: {
                root.visible = false
                root.actionTriggered()
            }
        }
    }

    Timer {
        id: hideTimer
        interval: root.duration
        onTriggered: root.visible = false
    }
}
