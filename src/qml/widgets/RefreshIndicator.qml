import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// Pull-to-refresh over a vertical Flickable. Letting go after pulling the content `threshold` or
// more below its top emits `refresh`; the indicator spins while `refreshing` is true, which the
// page sets while its refresh runs.
Item {
    id: root

    required property Flickable flickable
    property bool refreshing: false
    property real threshold: 80
    signal refresh

    // How far the content is pulled below its top.
    readonly property real pull: Math.max(0, -flickable.verticalOvershoot)

    x: flickable.x + (flickable.width - width) / 2
    y: flickable.y + (refreshing ? 16 : Math.min(pull, threshold) - height)
    width: 40
    height: 40
    z: 10
    visible: refreshing || pull > 0

    Connections {
        target: root.flickable
        function onDraggingChanged() {
            if (!root.flickable.dragging && !root.refreshing && root.pull >= root.threshold)
                root.refresh()
        }
    }

    // Made while it shows, so that a screen's first frame does not pay for it.
    Loader {
        anchors.fill: parent
        active: root.visible
        sourceComponent: Rectangle {
            radius: width / 2
            color: AppTheme.raisedSurface
            opacity: root.refreshing ? 1 : Math.min(1, root.pull / root.threshold)

            AppIcon {
                anchors.centerIn: parent
                visible: !root.refreshing
                icon: "refresh"
                size: 22
                color: AppTheme.accent
                rotation: 360 * Math.min(1, root.pull / root.threshold)
            }

            BusyIndicator {
                objectName: "refreshSpinner"
                anchors.centerIn: parent
                width: 36
                height: 36
                padding: 4
                running: root.refreshing
                visible: root.refreshing
            }
        }
    }
}
