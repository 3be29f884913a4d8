import QtQuick
import QtQuick.Controls
import Quillora

// The playback speed as a label ("1.0x", "1.25x"); each press moves the service to the next speed of
// the cycle 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, from 2.0 back to 0.75. The speed is not stored: each run
// starts at the engine's own speed.
ToolButton {
    id: root
    objectName: "speedButton"

    readonly property var cycle: [0.75, 1.0, 1.25, 1.5, 1.75, 2.0]
    readonly property real speed: Player.speed > 0 ? Player.speed : 1.0

    // A decimal number with at least one digit after the point, then "x".
    function _label(value) {
        return (Number.isInteger(value) ? value.toFixed(1) : String(value)) + "x"
    }

    // The speed after `value`: the next entry of the cycle, or the first for a speed not in it.
    function _next(value) {
        const at = cycle.indexOf(value)
        return at < 0 ? cycle[0] : cycle[(at + 1) % cycle.length]
    }

    text: _label(speed)
    focusPolicy: Qt.NoFocus
    onClicked: Player.setSpeed(_next(speed))

    contentItem: Text {
        objectName: "speedLabel"
        text: root.text
        color: AppTheme.mainText
        font.pixelSize: 16
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
