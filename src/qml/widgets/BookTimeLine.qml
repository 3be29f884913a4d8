import QtQuick
import Quillora

// Where the player is in the whole book and how long is left at the current speed:
// "1:02:03 de 5:10:00" at the start edge, "Quedan 4 h 8 min" at the end. Hidden while a chapter's
// length is unknown.
Item {
    id: root
    objectName: "bookTimeLine"

    visible: Player.timeLeftText.length > 0
    implicitHeight: visible ? 28 : 0

    Accessible.role: Accessible.StaticText
    Accessible.name: Player.bookPositionText + ". " + Player.timeLeftText

    Text {
        objectName: "bookPosition"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.bottom: parent.bottom
        text: Player.bookPositionText
        color: AppTheme.mutedText
        font.pixelSize: 12
    }

    Text {
        objectName: "timeLeft"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        text: Player.timeLeftText
        color: AppTheme.mainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
