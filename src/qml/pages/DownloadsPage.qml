// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillora

// The third destination: the books kept on the device (downloaded ones, the device scan's ones and
// running downloads) as one list, the space the downloads take, the device scan with its outcome as
// a notice, and deletion of a downloaded book after a confirmation.
Page {
    id: page
    objectName: "downloadsPage"
    // The page's name for screen readers.
    title: qsTr("Descargas")

    readonly property bool scanning: Downloads.state.isScanning

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: qsTr("Descargas")

        ToolButton {
            id: bookmarksAction
            objectName: "bookmarksAction"
            icon.source: AppTheme.icon("bookmark_border")
            icon.color: AppTheme.mainText
            Accessible.name: qsTr("Marcadores")
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Marcadores")
            onClicked: Navigation.openBookmarks()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusMark {
                target: bookmarksAction
                radius: width / 2
            }
        }

        ToolButton {
            id: scanAction
            objectName: "scanAction"
            enabled: !page.scanning
            icon.source: page.scanning ? "" : AppTheme.icon("folder_open")
            icon.color: AppTheme.mainText
            Accessible.name: qsTr("Buscar en el dispositivo")
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: qsTr("Buscar en el dispositivo")
            onClicked: Downloads.scan()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusMark {
                target: scanAction
                radius: width / 2
            }

            ProgressRing {
                objectName: "scanRing"
                anchors.centerIn: parent
                width: 20
                height: 20
                lineWidth: 2
                visible: page.scanning
            }
        }
    }

    // A failed scan is shown by the shell's notice, with "Reintentar".
    Connections {
        target: Downloads
        function onScanFinished(found: int) {
            notice.show(found > 0 ? qsTr("Se encontraron %n audiolibros", "", found)
                                  : qsTr("No se encontraron audiolibros en el dispositivo"), "")
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Column {
            id: upperBlock
            Layout.fillWidth: true
            Layout.margins: AppTheme.margin
            spacing: 0

            Rectangle {
                objectName: "storagePanel"
                width: parent.width
                visible: Downloads.state.totalSize > 0
                height: visible ? storageRow.implicitHeight + 2 * AppTheme.margin : 0
                radius: AppTheme.coverRadius
                color: AppTheme.surface

                Row {
                    id: storageRow
                    x: AppTheme.margin
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 2 * AppTheme.margin
                    spacing: AppTheme.mediumGap

                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "storage"
                        color: AppTheme.accentText
                    }

                    Text {
                        objectName: "storageText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24 - AppTheme.mediumGap
                        text: qsTr("Espacio usado: %1").arg(Format.size(Downloads.state.totalSize))
                        color: AppTheme.mainText
                        font.pixelSize: AppTheme.bodyTextSize
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                }
            }

            Item {
                width: 1
                height: AppTheme.mediumGap
            }

            Button {
                id: scanButton
                objectName: "scanButton"
                width: parent.width
                height: 40
                topInset: 0
                bottomInset: 0
                enabled: !page.scanning
                text: page.scanning ? qsTr("Buscando...") : qsTr("Buscar en el dispositivo")
                Accessible.name: text
                font.capitalization: Font.MixedCase
                icon.source: AppTheme.icon("search")
                icon.width: 18
                icon.height: 18
                icon.color: enabled ? AppTheme.accentText : AppTheme.mutedText
                Material.foreground: AppTheme.accentText
                onClicked: Downloads.scan()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                background: Rectangle {
                    radius: height / 2
                    color: scanButton.down ? AppTheme.selectedChip : "transparent"
                    border.width: scanButton.visualFocus ? AppTheme.focusMarkWidth : 1
                    border.color: scanButton.visualFocus ? AppTheme.focusMark : scanButton.enabled ? AppTheme.chipOutline
                                                                                                   : AppTheme.divider
                }
            }

            Text {
                objectName: "countLine"
                visible: Downloads.state.localCount > 0
                topPadding: AppTheme.gap
                width: parent.width
                text: qsTr("%n del dispositivo", "", Downloads.state.localCount) + " · "
                      + qsTr("%n descargados", "", Downloads.state.downloadedCount)
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.smallTextSize
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.sectionGap
                visible: Downloads.library.count === 0
                spacing: 0

                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "download_outline"
                    size: 64
                    color: AppTheme.mutedText
                }

                Text {
                    objectName: "emptyTitle"
                    topPadding: AppTheme.margin
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("No hay descargas")
                    color: AppTheme.mainText
                    font.pixelSize: AppTheme.itemTitleSize
                }

                Text {
                    objectName: "emptyHint"
                    topPadding: AppTheme.gap
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Pulsa el botón para buscar audiolibros en Descargas, Música y otras carpetas")
                    color: AppTheme.mutedText
                    opacity: 0.8
                    font.pixelSize: AppTheme.bodyTextSize
                    wrapMode: Text.Wrap
                }
            }

            ListView {
                id: list
                objectName: "offlineList"
                anchors.fill: parent
                visible: Downloads.library.count > 0
                clip: true
                model: Downloads.library
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Libros en el dispositivo")
                ScrollBar.vertical: ScrollBar {
                    Accessible.name: qsTr("Libros en el dispositivo")
                }

                delegate: OfflineBookRow {
                    id: offlineRow
                    required book
                    required downloading
                    required interrupted
                    required progressDone
                    required progressTotal
                    required property int index

                    objectName: "offlineRow"
                    width: ListView.view.width
                    onOpened: Navigation.openBook(book)
                    onDeleteRequested: deleteDialog.askFor(offlineRow)
                    onResumeRequested: Downloads.resume(book.id)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            ListView.view.positionViewAtIndex(index, ListView.Contain)
                    }
                }
            }
        }
    }

    SnackBar {
        id: notice
        objectName: "snackbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 2
    }

    DeleteDownloadDialog {
        id: deleteDialog

        // The row asking (swiped, or its button pressed); the row may go while the dialog is open.
        property OfflineBookRow row: null
        property bool confirmed: false

        function askFor(asking: OfflineBookRow) {
            row = asking
            confirmed = false
            ask(asking.book)
        }

        onAccepted: confirmed = true
        // Any way of closing it other than "Eliminar" counts as no: the row slides back.
        onClosed: {
            if (!confirmed && row)
                row.swipe.close()
            row = null
        }
    }
}
