import QtQuick
import Quillora

// Keys for the loaded book: Space plays or pauses, Left and Right move back or ahead by the amounts
// chosen in the settings.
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
        onActivated: Player.skipBack()
    }

    Shortcut {
        sequence: "Right"
        enabled: root.enabled
        onActivated: Player.skipForward()
    }
}
