import QtQuick
import QtQuick.Controls
import Quillora

// One skip amount of the settings, chosen among the amounts offered, laid out as a list row.
Item {
    id: root

    required property string title
    required property string icon
    required property int seconds

    signal chosen(int seconds)

    implicitHeight: 56

    AppIcon {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        color: AppTheme.accent
    }

    Text {
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: choice.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        color: AppTheme.mainText
        font.pixelSize: AppTheme.bodyTextSize + 2
        elide: Text.ElideRight
    }

    ComboBox {
        id: choice
        objectName: root.objectName + "Choice"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        model: Settings.skipChoices
        displayText: root.seconds + " s"
        Accessible.name: root.title + ": " + root.seconds + " segundos"
        delegate: ItemDelegate {
            required property int modelData
            text: modelData + " s"
        }
        onActivated: index => root.chosen(Settings.skipChoices[index])
    }
}
