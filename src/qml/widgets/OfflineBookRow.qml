// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillora

// One book kept on the device: a device book, a downloaded book, a book whose download is running,
// with its progress, or one whose download stopped before its end, with "Reanudar" and "Eliminar".
// Only a downloaded book, whole or not, can be swiped away, from the trailing edge towards the leading
// edge, or deleted with the Delete key while the row has the focus; either (and "Eliminar") asks for
// `deleteRequested`, and the owner either removes the row or calls `swipe.close()`; so does its
// delete button and its context menu's "Eliminar descarga". A horizontal drag is never a tap; Enter
// opens the book as a tap does.
SwipeDelegate {
    id: row

    property book book
    property bool downloading: false
    // Downloaded in part, and not downloading.
    property bool interrupted: false
    // Chapters done and chapters asked for, of a running download.
    property int progressDone: 0
    property int progressTotal: 0
    readonly property bool isDevice: book.isLocal
    readonly property bool deletable: !isDevice && !downloading
    readonly property string statusText: {
        if (row.isDevice)
            return qsTr("Archivo local")
        if (row.interrupted)
            return qsTr("Descarga interrumpida")
        if (!row.downloading)
            return qsTr("Listo para escuchar sin conexión")
        if (row.progressTotal <= 0)
            return qsTr("Descargando...")
        return qsTr("Descargando: %1 de %n capítulos", "", row.progressTotal).arg(row.progressDone)
    }

    signal deleteRequested
    signal resumeRequested
    // A tap: a press and release without a drag between them.
    signal opened

    property point pressPoint

    onPressed: pressPoint = Qt.point(pressX, pressY)
    onClicked: {
        const slop = Qt.styleHints.startDragDistance
        if (Math.abs(pressX - pressPoint.x) <= slop && Math.abs(pressY - pressPoint.y) <= slop)
            row.opened()
    }

    implicitHeight: interrupted ? 112 : 72
    padding: AppTheme.margin
    verticalPadding: AppTheme.gap
    focusPolicy: Qt.StrongFocus
    Accessible.name: book.title
    Accessible.description: statusText
    Keys.onReturnPressed: opened()
    Keys.onEnterPressed: opened()
    Keys.onDeletePressed: {
        if (deletable)
            deleteRequested()
    }
    Keys.onPressed: event => contextMenu.takeKey(event)

    BookContextMenu {
        id: contextMenu
        book: row.book
        ownDelete: true
        onDeleteRequested: row.deleteRequested()
    }
    swipe.enabled: deletable
    // An animation that reaches its end in the same step as it finishes. With the style's smoothed
    // one the row sits at rest a few frames before the swipe stops counting as complete, and a press
    // in that gap recurses without end inside SwipeDelegate.
    swipe.transition: Transition {
        NumberAnimation {
            property: "position"
            duration: 200
            easing.type: Easing.OutCubic
        }
    }

    swipe.right: Rectangle {
        objectName: "deleteBackground"
        width: row.width
        height: row.height
        color: AppTheme.destructive

        AppIcon {
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.pageMargin
            anchors.verticalCenter: parent.verticalCenter
            icon: "delete"
            color: AppTheme.textOnDestructive
        }
    }

    swipe.onCompleted: row.deleteRequested()

    contentItem: RowLayout {
        spacing: AppTheme.margin

        Rectangle {
            objectName: "rowBadge"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: row.isDevice ? AppTheme.selectedChip : AppTheme.accent

            AppIcon {
                anchors.centerIn: parent
                visible: !(row.isDevice && row.book.hasCover)
                icon: row.isDevice ? "folder" : row.downloading ? "downloading" : row.interrupted ? "error_outline"
                                                                                                   : "headphones"
                color: row.isDevice ? AppTheme.accentText : AppTheme.textOnAccent
            }

            // A device book shows the cover its files or its folder carry.
            CoverImage {
                objectName: "rowCover"
                anchors.fill: parent
                visible: row.isDevice && row.book.hasCover
                radius: parent.radius
                backdrop: "transparent"
                iconSize: 20
                book: row.book
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.hairlineGap

            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.book.title
                color: AppTheme.mainText
                font.pixelSize: AppTheme.itemTitleSize
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            // What a device book's tags give: its author and its length.
            Text {
                objectName: "rowDetails"
                Layout.fillWidth: true
                visible: row.isDevice && text.length > 0
                text: {
                    const found = []
                    if (row.book.hasAuthor)
                        found.push(row.book.author)
                    if (row.book.hasDuration)
                        found.push(row.book.durationText)
                    return found.join(" · ")
                }
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.bodyTextSize
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: row.statusText
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.bodyTextSize
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            ProgressBar {
                objectName: "rowProgress"
                Layout.fillWidth: true
                visible: row.downloading
                from: 0
                to: row.progressTotal > 0 ? row.progressTotal : 1
                value: row.progressDone
                indeterminate: row.progressTotal <= 0
                Accessible.ignored: true
            }

            Row {
                objectName: "rowActions"
                visible: row.interrupted
                spacing: AppTheme.gap

                Button {
                    objectName: "resumeButton"
                    text: qsTr("Reanudar")
                    Accessible.name: text
                    Accessible.description: row.book.title
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: AppTheme.icon("download")
                    icon.width: 18
                    icon.height: 18
                    icon.color: AppTheme.accentText
                    Material.foreground: AppTheme.accentText
                    onClicked: row.resumeRequested()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }

                Button {
                    objectName: "removeButton"
                    text: qsTr("Eliminar")
                    Accessible.name: text
                    Accessible.description: row.book.title
                    flat: true
                    font.capitalization: Font.MixedCase
                    icon.source: AppTheme.icon("delete_outline")
                    icon.width: 18
                    icon.height: 18
                    icon.color: AppTheme.mutedText
                    Material.foreground: AppTheme.mainText
                    onClicked: row.deleteRequested()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
            }
        }

        // Deleting within reach of the mouse; a cut download offers "Eliminar" among its actions.
        ToolButton {
            objectName: "deleteButton"
            visible: row.deletable && !row.interrupted
            icon.source: AppTheme.icon("delete_outline")
            icon.color: AppTheme.mutedText
            Accessible.name: qsTr("Eliminar descarga")
            Accessible.description: row.book.title
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Eliminar descarga")
            onClicked: row.deleteRequested()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }

        AppIcon {
            icon: "chevron_right"
            color: AppTheme.mutedText
        }
    }
}
