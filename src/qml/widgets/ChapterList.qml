// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// A book's chapters as numbered rows, divided by thin lines, with the row at `markedIndex` marked and
// the chapters already listened to muted, with a check.
// It scrolls itself, and makes only the rows in sight, so a book of thousands of chapters opens at
// once: a page that shows more above its chapters gives it as `above`, which scrolls with the rows.
// It keeps no state: a tap only reports the row's index through `chapterTap`, as does "Reproducir" in
// a row's context menu (right-click, the Menu key, Shift+F10), which offers what applies to `book`.
ListView {
    id: root

    // A chapter list model (roles title, durationSecs, sectionNumber, hasLocalPath, readersText).
    property ChapterListModel chapters: null
    // The row to mark; -1, or any index outside the list, marks none. Not the view's currentIndex,
    // which would scroll the list to each chapter as playback reaches it.
    property int markedIndex: -1
    // How many chapters from the start were listened to.
    property int listenedCount: 0

    // What the list shows above its rows, as wide as they are.
    property Item above: null
    // Rows for the eye only, where another list on the page gives the same rows to the keyboard and
    // to screen readers: they take no focus and are hidden from assistive technology.
    property bool forSightOnly: false

    // The book of the chapters, for the rows' context menu; with `bookOpenable` it offers "Abrir".
    property book book
    property bool bookOpenable: true

    signal chapterTap(int index)

    model: chapters
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {
        Accessible.name: qsTr("Capítulos")
        Accessible.ignored: root.forSightOnly
    }

    // The item given sits in the list's top margin, where it scrolls with the rows.
    topMargin: above ? above.height : 0
    onAboveChanged: placeAbove()
    Component.onCompleted: placeAbove()
    // While it grows (a cover loads, a section appears) a list at its top stays there.
    onTopMarginChanged: {
        if (contentY <= -placed.margin + 0.5)
            contentY = -topMargin
        placed.margin = topMargin
    }

    QtObject {
        id: placed
        property real margin: 0
    }

    function placeAbove() {
        if (!above)
            return
        above.parent = contentItem
        above.y = Qt.binding(() => -root.topMargin)
    }

    delegate: Column {
        id: entry

        required property int index
        required property string title
        required property int durationSecs
        required property int sectionNumber
        required property bool hasLocalPath
        required property string readersText
        readonly property bool current: index === root.markedIndex
        readonly property bool listened: !current && index < root.listenedCount

        width: root.width - root.leftMargin - root.rightMargin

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
            focusPolicy: root.forSightOnly ? Qt.NoFocus : Qt.StrongFocus
            Accessible.ignored: root.forSightOnly
            Accessible.name: entry.listened ? qsTr("Capítulo %1: %2, escuchado").arg(chapterNumber.text).arg(entry.title)
                                            : qsTr("Capítulo %1: %2").arg(chapterNumber.text).arg(entry.title)
            Accessible.description: (entry.current ? qsTr("Reproduciéndose. ") : "") + (entry.durationSecs >= 0
                                                                                    ? Format.clock(entry.durationSecs * 1000)
                                                                                    : "") + (entry.hasLocalPath ? qsTr(". Descargado") : "")
            onClicked: root.chapterTap(entry.index)
            // A row reached with Tab comes into sight, which makes the rows after it.
            onActiveFocusChanged: if (activeFocus) root.positionViewAtIndex(entry.index, ListView.Contain)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Keys.onPressed: event => chapterMenu.takeKey(event)

            BookContextMenu {
                id: chapterMenu
                book: root.book
                openable: root.bookOpenable
                ownPlay: true
                onPlayRequested: root.chapterTap(entry.index)
            }

            // Drawn by the row itself rather than as its content item, so its parts can be named.
            contentItem: Item {}

            FocusMark {
                target: chapterRow
                inset: 2
                radius: AppTheme.smallCoverRadius
            }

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

                    // Who reads the chapter, when the book's chapters are not all read by the same
                    // volunteers; a book with one reader names it once, on its page.
                    Text {
                        objectName: "chapterReaders"
                        width: parent.width
                        visible: root.chapters !== null && root.chapters.readersVary && entry.readersText.length > 0
                        text: entry.readersText
                        color: AppTheme.mutedText
                        font.pixelSize: AppTheme.captionSize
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
