import QtQuick
import QtQuick.Controls
import Quillora

// The playback speed as a label ("1×", "1,25×"); each press moves the service to the next speed of
// the cycle 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, from 2.0 back to 0.75. The speed is not stored: each run
// starts at the engine's own speed.
ToolButton {
    id: root
    objectName: "speedButton"

    readonly property list<real> cycle: [0.75, 1.0, 1.25, 1.5, 1.75, 2.0]
    readonly property real speed: Player.speed > 0 ? Player.speed : 1.0

    // The speed after `value`: the next entry of the cycle, or the first for a speed not in it.
    function next(value: real): real {
        for (let i = 0; i < cycle.length; ++i) {
            if (cycle[i] === value)
                return cycle[(i + 1) % cycle.length]
        }
        return cycle[0]
    }

    text: Format.speed(speed)
    focusPolicy: Qt.TabFocus
    Accessible.name: "Velocidad " + text
    Accessible.description: "Cambiar a " + Format.speed(next(speed))
    ToolTip.visible: hovered
    ToolTip.text: "Velocidad de reproducción"
    ToolTip.delay: AppTheme.toolTipDelay
    onClicked: Player.setSpeed(next(speed))
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        objectName: "speedLabel"
        text: root.text
        color: AppTheme.mainText
        font.pixelSize: AppTheme.itemTitleSize
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
