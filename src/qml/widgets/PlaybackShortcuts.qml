import QtQuick
import Quillora

// Keys for the loaded book: Space plays or pauses, Left and Right move 15 seconds back or ahead.
// Text fields keep these keys while they have the focus.
Item {
    id: root

    Shortcut {
        sequence: "Space"
        enabled: root.enabled
        onActivated: Player.togglePlayPause()
    }

    Shortcut {
        sequence: "Left"
        enabled: root.enabled
        onActivated: Player.seekRelative(-15)
    }

    Shortcut {
        sequence: "Right"
        enabled: root.enabled
        onActivated: Player.seekRelative(15)
    }
}
