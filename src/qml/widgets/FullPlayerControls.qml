import QtQuick
import QtQuick.Controls
import Quillora

// The full player's transport: the seek bar, back and ahead by 15 seconds around the play/pause
// circle, previous and next chapter around the speed button, and the sleep timer's remaining time
// while one runs. Every button is always enabled; one with nothing to do does nothing.
Column {
    id: root

    readonly property int sleepRemaining: Player.sleepTimerRemaining

    // Whole minutes (not wrapped at 60, at least two digits) and two-digit seconds: 60:00, 00:01.
    function _formatDuration(seconds) {
        const whole = Math.max(0, Math.floor(seconds))
        const minutes = Math.floor(whole / 60)
        const rest = whole % 60
        return (minutes < 10 ? "0" : "") + minutes + ":" + (rest < 10 ? "0" : "") + rest
    }

    SeekBar {
        objectName: "seekBar"
        width: root.width
    }

    Item {
        width: 1
        height: 16
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        PlayerIconButton {
            objectName: "rewindButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "replay"
            iconSize: 32
            badge: "15"
            onClicked: Player.seekRelative(-15)
        }

        RoundButton {
            id: playPause
            objectName: "playPauseButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            height: 72
            padding: 0
            focusPolicy: Qt.NoFocus
            topInset: 0
            bottomInset: 0
            leftInset: 0
            rightInset: 0
            onClicked: Player.togglePlayPause()

            contentItem: Item {
                AppIcon {
                    objectName: "playPauseIcon"
                    anchors.centerIn: parent
                    icon: Player.playing ? "pause" : "play"
                    size: 48
                    color: AppTheme.textOnAccent
                }
            }

            background: Rectangle {
                radius: width / 2
                color: playPause.down ? Qt.darker(AppTheme.accent, 1.2) : AppTheme.accent
            }
        }

        PlayerIconButton {
            objectName: "forwardButton"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "forward"
            iconSize: 32
            badge: "15"
            onClicked: Player.seekRelative(15)
        }
    }

    Item {
        width: 1
        height: 16
    }

    Row {
        id: chapterControls
        width: root.width

        // Three items spread evenly: the free width is shared out around them.
        readonly property real gap: (width - previous.width - speed.width - next.width) / 6

        Item {
            width: chapterControls.gap
            height: 1
        }
        PlayerIconButton {
            id: previous
            objectName: "previousButton"
            iconName: "skip_previous"
            onClicked: Player.playPrevious()
        }
        Item {
            width: chapterControls.gap * 2
            height: 1
        }
        SpeedButton {
            id: speed
            anchors.verticalCenter: previous.verticalCenter
        }
        Item {
            width: chapterControls.gap * 2
            height: 1
        }
        PlayerIconButton {
            id: next
            objectName: "nextButton"
            iconName: "skip_next"
            onClicked: Player.playNext()
        }
    }

    Item {
        width: 1
        height: 8
        visible: sleepLine.visible
    }

    Text {
        id: sleepLine
        objectName: "sleepTimerLine"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.sleepRemaining >= 0
        text: visible ? "Apagado en " + root._formatDuration(root.sleepRemaining) : ""
        color: AppTheme.mutedText
        font.pixelSize: 13
    }
}
