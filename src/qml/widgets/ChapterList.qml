import QtQuick
import QtQuick.Controls
import Quillora

// A book's chapters as numbered rows, divided by thin lines, with the row at `currentIndex` marked and
// the chapters already listened to muted, with a check.
// It is as tall as all its rows and never scrolls, so its owner can place it in a scrolling page.
// It keeps no state: a tap only reports the row's index through `chapterTap`.
Column {
    id: root

    // A chapter list model (roles title, durationSecs, sectionNumber, hasLocalPath).
    property var chapters: null
    // The row to mark; -1, or any index outside the list, marks none.
    property int currentIndex: -1
    // How many chapters from the start were listened to.
    property int listenedCount: 0

    signal chapterTap(int index)

    // Whole minutes without leading zeros and two-digit seconds: 754 reads 12:34, 3605 reads 60:05.
    function _formatDuration(seconds) {
        const whole = Math.floor(seconds)
        const rest = whole % 60
        return Math.floor(whole / 60) + ":" + (rest < 10 ? "0" : "") + rest
    }

    Repeater {
        model: root.chapters

        delegate: Column {
            id: entry

            required property int index
            required property string title
            required property int durationSecs
            required property int sectionNumber
            required property bool hasLocalPath
            readonly property bool current: index === root.currentIndex
            readonly property bool listened: !current && index < root.listenedCount

            width: root.width

            Rectangle {
                objectName: "chapterDivider"
                width: parent.width
                height: 1
                color: AppTheme.raisedSurface
                visible: entry.index > 0
            }

            ItemDelegate {
                objectName: "chapterRow"
                // Read by tests and by the screens that mark the current chapter.
                readonly property bool current: entry.current
                readonly property bool listened: entry.listened

                width: parent.width
                implicitHeight: Math.max(subtitle.visible ? 72 : 56, content.implicitHeight + 16)
                leftPadding: 16
                rightPadding: 16
                onClicked: root.chapterTap(entry.index)
                Accessible.name: entry.listened ? entry.title + ", escuchado" : entry.title

                contentItem: Item {
                    id: content

                    implicitHeight: Math.max(circle.height, texts.implicitHeight)

                    Rectangle {
                        id: circle
                        objectName: "chapterNumberCircle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        radius: 20
                        color: entry.current ? AppTheme.accent : AppTheme.raisedSurface

                        Text {
                            objectName: "chapterNumber"
                            anchors.centerIn: parent
                            text: entry.sectionNumber >= 0 ? entry.sectionNumber : entry.index + 1
                            color: entry.current ? AppTheme.textOnAccent : AppTheme.mutedText
                            font.pixelSize: 13
                        }
                    }

                    Column {
                        id: texts
                        anchors.left: circle.right
                        anchors.leftMargin: 16
                        anchors.right: marks.visible ? marks.left : parent.right
                        anchors.rightMargin: marks.visible ? 16 : 0
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            objectName: "chapterTitle"
                            width: parent.width
                            text: entry.title
                            color: entry.current ? AppTheme.accent : entry.listened ? AppTheme.mutedText : AppTheme.mainText
                            font.pixelSize: 16
                            font.weight: entry.current ? Font.DemiBold : Font.Normal
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                        }

                        Text {
                            id: subtitle
                            objectName: "chapterDuration"
                            visible: entry.durationSecs >= 0
                            text: visible ? root._formatDuration(entry.durationSecs) : ""
                            color: AppTheme.mutedText
                            font.pixelSize: 12
                        }
                    }

                    Row {
                        id: marks
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.hasLocalPath || entry.listened
                        spacing: 8

                        AppIcon {
                            objectName: "chapterListened"
                            visible: entry.listened
                            icon: "check"
                            size: 20
                            color: AppTheme.mutedText
                        }

                        AppIcon {
                            objectName: "chapterDownloaded"
                            visible: entry.hasLocalPath
                            icon: "download_done"
                            size: 20
                            color: AppTheme.accent
                        }
                    }
                }
            }
        }
    }
}
