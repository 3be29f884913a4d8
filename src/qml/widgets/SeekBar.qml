import QtQuick
import QtQuick.Controls
import Quillora

// The position slider of the loaded chapter with the elapsed and total time under it. It shows what
// the playback service reports and seeks the service on every move of the thumb; until the engine
// knows the chapter's length the slider is disabled at its start.
Column {
    id: root

    // Whole milliseconds; the service reports -1 while the length is unknown.
    readonly property real position: Math.max(0, Player.position)
    readonly property real duration: Math.max(0, Player.duration)

    // A time as m:ss with two-digit minutes under an hour (01:05, 59:59), and as h:mm:ss from an hour on
    // (1:00:00).
    function _format(milliseconds) {
        const total = Math.floor(Math.max(0, milliseconds) / 1000)
        const hours = Math.floor(total / 3600)
        const minutes = Math.floor(total / 60) % 60
        const seconds = total % 60
        const two = n => (n < 10 ? "0" : "") + n
        return hours > 0 ? hours + ":" + two(minutes) + ":" + two(seconds) : two(minutes) + ":" + two(seconds)
    }

    Slider {
        id: slider
        objectName: "seekSlider"

        readonly property real shown: root.duration > 0 ? Math.min(root.position, root.duration) : 0

        width: root.width
        from: 0
        to: root.duration > 0 ? root.duration : 1
        enabled: root.duration > 0
        // Dragging sets the value; every report of the service puts it back on the service's position.
        onMoved: Player.seek(Math.trunc(value))

        Binding {
            target: slider
            property: "value"
            value: slider.shown
        }

        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 200
            implicitHeight: 4
            width: slider.availableWidth
            height: 4

            Rectangle {
                anchors.fill: parent
                radius: 2
                color: AppTheme.raisedSurface
            }

            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppTheme.accent
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 16
            implicitHeight: 16
            radius: 8
            color: slider.enabled ? AppTheme.accent : AppTheme.raisedSurface
        }
    }

    Item {
        width: root.width
        height: elapsed.implicitHeight

        Text {
            id: elapsed
            objectName: "elapsedTime"
            x: 24
            text: root._format(root.position)
            color: AppTheme.mutedText
            font.pixelSize: 12
        }

        Text {
            objectName: "totalTime"
            anchors.right: parent.right
            anchors.rightMargin: 24
            text: root._format(root.duration)
            color: AppTheme.mutedText
            font.pixelSize: 12
        }
    }
}
