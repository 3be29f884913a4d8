pragma ComponentBehavior: Bound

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
    property ChapterListModel chapters: null
    // The row to mark; -1, or any index outside the list, marks none.
    property int currentIndex: -1
    // How many chapters from the start were listened to.
    property int listenedCount: 0

    signal chapterTap(int index)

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
                id: chapterRow
                objectName: "chapterRow"
                // Read by tests and by the screens that mark the current chapter.
                readonly property bool current: entry.current
                readonly property bool listened: entry.listened

                width: parent.width
                implicitHeight: Math.max(subtitle.visible ? 72 : 56, rowContent.implicitHeight + 2 * AppTheme.gap)
                leftPadding: AppTheme.margin
                rightPadding: AppTheme.margin
                focusPolicy: Qt.StrongFocus
                Accessible.name: "Capítulo " + chapterNumber.text + ": " + entry.title + (entry.listened ? ", escuchado" : "")
                Accessible.description: (entry.current ? "Reproduciéndose. " : "") + (entry.durationSecs >= 0
                                                                                        ? Format.clock(entry.durationSecs * 1000)
                                                                                        : "") + (entry.hasLocalPath ? ". Descargado" : "")
                onClicked: root.chapterTap(entry.index)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                // Drawn by the row itself rather than as its content item, so its parts can be named.
                contentItem: Item {}

                Item {
                    id: rowContent
                    x: chapterRow.leftPadding
                    y: chapterRow.topPadding
                    width: chapterRow.availableWidth
                    height: chapterRow.availableHeight
                    implicitHeight: Math.max(circle.height, texts.implicitHeight)

                    Rectangle {
                        id: circle
                        objectName: "chapterNumberCircle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        radius: width / 2
                        color: entry.current ? AppTheme.accent : AppTheme.raisedSurface

                        Text {
                            id: chapterNumber
                            objectName: "chapterNumber"
                            anchors.centerIn: parent
                            text: entry.sectionNumber >= 0 ? entry.sectionNumber : entry.index + 1
                            color: entry.current ? AppTheme.textOnAccent : AppTheme.mutedText
                            font.pixelSize: AppTheme.smallTextSize
                        }
                    }

                    Column {
                        id: texts
                        anchors.left: circle.right
                        anchors.leftMargin: AppTheme.margin
                        anchors.right: marks.visible ? marks.left : parent.right
                        anchors.rightMargin: marks.visible ? AppTheme.margin : 0
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: AppTheme.hairlineGap

                        Text {
                            objectName: "chapterTitle"
                            width: parent.width
                            text: entry.title
                            color: entry.current ? AppTheme.accentText : entry.listened ? AppTheme.mutedText : AppTheme.mainText
                            font.pixelSize: AppTheme.itemTitleSize
                            font.weight: entry.current ? Font.DemiBold : Font.Normal
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                        }

                        Text {
                            id: subtitle
                            objectName: "chapterDuration"
                            visible: entry.durationSecs >= 0
                            text: visible ? Format.clock(entry.durationSecs * 1000) : ""
                            color: AppTheme.mutedText
                            font.pixelSize: AppTheme.captionSize
                        }
                    }

                    Row {
                        id: marks
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.hasLocalPath || entry.listened
                        spacing: AppTheme.gap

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
                            color: AppTheme.accentText
                        }
                    }
                }
            }
        }
    }
}
