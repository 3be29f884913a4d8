import QtQuick
import QtQuick.Controls
import Quillora

// A failure told in place of what could not be loaded, with "Reintentar" to ask again.
Column {
    id: root

    property alias text: message.text
    property alias horizontalAlignment: message.horizontalAlignment

    signal retry

    spacing: 8

    Text {
        id: message
        objectName: root.objectName + "Text"
        width: root.width
        color: AppTheme.mainText
        font.pixelSize: AppTheme.bodyTextSize
        wrapMode: Text.Wrap
    }

    Button {
        objectName: root.objectName + "Retry"
        anchors.horizontalCenter: message.horizontalAlignment === Text.AlignHCenter ? root.horizontalCenter
                                                                                    : undefined
        text: "Reintentar"
        flat: true
        onClicked: root.retry()
    }
}
