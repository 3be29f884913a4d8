import QtQuick
import QtQuick.Controls
import Quillora

// The full player's transport: the seek bar, the position in the whole book and the time left, back
// and ahead by the amounts chosen in the settings around the play/pause circle, previous and next
// chapter around the speed control, and the running sleep timer. Every button is always enabled; one
// with nothing to do does nothing.
Column {
    id: root

    SeekBar {
        objectName: "seekBar"
        width: root.width
    }

    BookTimeLine {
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
            badge: Settings.skipBackSeconds
            Accessible.name: "Retroceder " + Settings.skipBackSeconds + " segundos"
            onClicked: Player.skipBack()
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
            badge: Settings.skipForwardSeconds
            Accessible.name: "Avanzar " + Settings.skipForwardSeconds + " segundos"
            onClicked: Player.skipForward()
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
        SpeedControl {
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
        visible: countdown.visible
    }

    SleepCountdown {
        id: countdown
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
