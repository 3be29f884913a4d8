import QtQuick
import QtQuick.Controls
import Quillora

// A round, flat button showing one of the bundled icons in the main text colour.
ToolButton {
    id: root

    property string iconName
    property int iconSize: 24
    // A short text written small in the middle of the icon, such as the seconds a skip button jumps.
    property string badge

    implicitWidth: iconSize + 24
    implicitHeight: iconSize + 24
    padding: 0
    // Space and the arrows stay with the playback keys after a click.
    focusPolicy: Qt.NoFocus

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            icon: root.iconName
            size: root.iconSize
            color: AppTheme.mainText

            Text {
                objectName: "badge"
                // The centre of the round arrows sits a little below the icon's middle.
                anchors.centerIn: parent
                anchors.verticalCenterOffset: Math.round(parent.height / 24)
                visible: root.badge.length > 0
                text: root.badge
                color: AppTheme.mainText
                font.pixelSize: Math.round(root.iconSize * 0.3)
                font.weight: Font.Bold
            }
        }
    }
}
