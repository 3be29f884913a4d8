import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora

// The collapsed player under the shell's screens: the book's cover, its title and the chapter being
// played, the running sleep timer with five more minutes, and a play/pause button. A tap anywhere else on the bar reports `tap` (the shell opens the
// full player). Without a current book it draws nothing and takes no room.
Rectangle {
    id: root
    objectName: "miniPlayer"

    readonly property var book: Player.currentBook

    signal tap

    visible: Player.hasBook
    implicitHeight: visible ? 48 + 16 + 1 : 0
    color: AppTheme.surface

    // Transport keys for the shell; off while another page covers it.
    PlaybackShortcuts {
        enabled: root.visible
    }

    Rectangle {
        objectName: "miniPlayerTopLine"
        width: parent.width
        height: 1
        color: AppTheme.raisedSurface
    }

    MouseArea {
        objectName: "miniPlayerTapArea"
        anchors.fill: parent
        onClicked: root.tap()
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1 + 8
        anchors.bottomMargin: 8
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Artwork {
            objectName: "miniPlayerCover"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 8
            backdrop: AppTheme.surface
            background: AppTheme.raisedSurface
            iconSize: 24
            source: CoverArt.urlFor(root.book)
        }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: "miniPlayerTitle"
                width: parent.width
                text: root.book.title
                color: AppTheme.mainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "miniPlayerChapter"
                width: parent.width
                text: Player.currentChapterTitle
                color: AppTheme.mutedText
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        SleepCountdown {
            Layout.alignment: Qt.AlignVCenter
            compact: true
        }

        PlayerIconButton {
            objectName: "miniPlayPauseButton"
            Layout.alignment: Qt.AlignVCenter
            iconName: Player.playing ? "pause" : "play"
            onClicked: Player.togglePlayPause()
        }
    }
}
