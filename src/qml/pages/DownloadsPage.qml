import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillora

// The third destination: the books kept on the device (downloaded ones, the device scan's ones and
// running downloads) as one list, the space the downloads take, the device scan with its outcome as
// a notice, and deletion of a downloaded book after a confirmation. It follows the downloads state
// and keeps only the list's rows, keyed by book id, so a row keeps its identity while the list
// around it changes.
Page {
    id: page
    objectName: "downloadsPage"

    readonly property bool scanning: Downloads.state.isScanning
    // Book handles of the listed rows, by id.
    property var _booksById: ({})
    // Ids whose deletion was confirmed and is running: their rows stay out of the list.
    property var _deleting: ({})
    // Shared with the callbacks of running operations, which must not touch the page once it is gone.
    property var _lifetime: ({
                                 "alive": true
                             })

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: "Descargas"

        ToolButton {
            id: scanAction
            objectName: "scanAction"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            enabled: !page.scanning
            icon.source: page.scanning ? "" : AppTheme.icon("folder_open")
            icon.color: AppTheme.mainText
            ToolTip.visible: hovered
            ToolTip.text: "Buscar en el dispositivo"
            onClicked: page.scan()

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

    // Scans the device and reports the outcome, unless the page is gone by then.
    function scan() {
        const lifetime = _lifetime
        // A failed scan is shown by the shell's notice, with "Reintentar".
        Downloads.scan().then(function (succeeded) {
            if (!lifetime.alive || !succeeded)
                return
            const found = Downloads.state.localCount
            notice.show(found === 0 ? "No se encontraron audiolibros en el dispositivo" : "Se encontraron "
                                      + found + " audiolibros")
        })
    }

    function _openBook(book) {
        if (book && book.valid)
            ApplicationWindow.window.openBook(book)
    }

    function _askDelete(row) {
        deleteDialog.row = row
        deleteDialog.bookId = row.bookId
        deleteDialog.bookTitle = row.book ? row.book.title : ""
        deleteDialog.confirmed = false
        deleteDialog.open()
    }

    // The row leaves the list at once; the list and the size then follow the reloaded state. Should
    // the deletion fail, the row comes back with whatever the state still holds.
    function _delete(bookId) {
        const deleting = Object.assign({}, _deleting)
        deleting[bookId] = true
        _deleting = deleting
        _sync()
        const lifetime = _lifetime
        Downloads.remove(bookId).then(function () {
            if (!lifetime.alive)
                return
            const remaining = Object.assign({}, page._deleting)
            delete remaining[bookId]
            page._deleting = remaining
            page._sync()
        })
    }

    // Brings the rows in line with the downloads state: the offline books in their order, then each
    // running download not listed yet, placed after the downloaded books where it will land.
    function _sync() {
        const books = Downloads.offlineBooks
        const wanted = []
        const byId = {}
        for (let i = 0; i < books.count; ++i) {
            const book = books.at(i)
            if (_deleting[book.id] || byId[book.id] !== undefined)
                continue
            byId[book.id] = book
            wanted.push(book.id)
        }
        let insertAt = 0
        for (let i = 0; i < wanted.length; ++i) {
            if (!wanted[i].startsWith("local_"))
                insertAt = i + 1
        }
        const running = Downloads.state.downloadingIds
        for (let i = 0; i < running.length; ++i) {
            const id = running[i]
            if (byId[id] !== undefined || _deleting[id])
                continue
            const book = Downloads.downloadingBook(id)
            if (!book.valid)
                continue
            byId[id] = book
            wanted.splice(insertAt++, 0, id)
        }
        _booksById = byId

        for (let r = rows.count - 1; r >= 0; --r) {
            if (byId[rows.get(r).bookId] === undefined)
                rows.remove(r)
        }
        for (let i = 0; i < wanted.length; ++i) {
            if (i < rows.count && rows.get(i).bookId === wanted[i])
                continue
            let found = -1
            for (let r = i + 1; r < rows.count; ++r) {
                if (rows.get(r).bookId === wanted[i]) {
                    found = r
                    break
                }
            }
            if (found >= 0)
                rows.move(found, i, 1)
            else
                rows.insert(i, {
                                "bookId": wanted[i]
                            })
        }
    }

    Component.onCompleted: _sync()
    Component.onDestruction: _lifetime.alive = false

    Connections {
        target: Downloads
        function onStateChanged() {
            page._sync()
        }
    }

    ListModel {
        id: rows
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Column {
            id: upperBlock
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 0

            Rectangle {
                objectName: "storagePanel"
                width: parent.width
                visible: Downloads.state.totalSize > 0
                height: visible ? storageRow.implicitHeight + 32 : 0
                radius: 12
                color: AppTheme.surface

                Row {
                    id: storageRow
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 32
                    spacing: 12

                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "storage"
                        color: AppTheme.accent
                    }

                    Text {
                        objectName: "storageText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 36
                        text: "Espacio usado: " + Format.size(Downloads.state.totalSize)
                        color: AppTheme.mainText
                        font.pixelSize: AppTheme.bodyTextSize
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                }
            }

            Item {
                width: 1
                height: 12
            }

            Button {
                id: scanButton
                objectName: "scanButton"
                width: parent.width
                height: 40
                topInset: 0
                bottomInset: 0
                enabled: !page.scanning
                text: page.scanning ? "Buscando..." : "Buscar en el dispositivo"
                font.capitalization: Font.MixedCase
                icon.source: AppTheme.icon("search")
                icon.width: 18
                icon.height: 18
                icon.color: enabled ? AppTheme.accent : AppTheme.mutedText
                Material.foreground: AppTheme.accent
                onClicked: page.scan()

                background: Rectangle {
                    radius: 20
                    color: scanButton.down ? AppTheme.selectedChip : "transparent"
                    border.width: 1
                    border.color: scanButton.enabled ? AppTheme.chipOutline : AppTheme.divider
                }
            }

            Text {
                objectName: "countLine"
                visible: Downloads.state.localCount > 0
                topPadding: 8
                width: parent.width
                text: Downloads.state.localCount + " del dispositivo · " + Downloads.state.downloadedCount
                      + " descargados"
                color: AppTheme.mutedText
                font.pixelSize: 13
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: parent.width - 64
                visible: rows.count === 0
                spacing: 0

                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: "download_outline"
                    size: 64
                    color: AppTheme.mutedText
                }

                Item {
                    width: 1
                    height: 16
                }

                Text {
                    objectName: "emptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "No hay descargas"
                    color: AppTheme.mainText
                    font.pixelSize: 16
                }

                Item {
                    width: 1
                    height: 8
                }

                Text {
                    objectName: "emptyHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Pulsa el botón para buscar audiolibros en Descargas, Música y otras carpetas"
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
                visible: rows.count > 0
                clip: true
                model: rows
                boundsBehavior: Flickable.StopAtBounds

                delegate: OfflineBookRow {
                    id: offlineRow
                    required bookId

                    objectName: "offlineRow"
                    width: ListView.view.width
                    book: page._booksById[bookId]
                    // Read through the state so the row follows every change of it.
                    downloading: Downloads.state.downloadingIds.indexOf(bookId) >= 0
                    progress: downloading ? Downloads.state.progressOf(bookId) : null
                    onOpened: page._openBook(book)
                    onDeleteRequested: page._askDelete(offlineRow)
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

    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"

        // The swiped row, and the book it stands for (the row may go while the dialog is open).
        property var row: null
        property string bookId
        property string bookTitle
        property bool confirmed: false

        title: "Eliminar descarga"
        text: "¿Eliminar \"" + bookTitle + "\" del dispositivo?"
        cancelText: "Cancelar"
        confirmText: "Eliminar"

        onAccepted: {
            confirmed = true
            page._delete(bookId)
        }
        // Any way of closing it other than "Eliminar" counts as no: the row slides back.
        onClosed: {
            if (!confirmed && row)
                row.swipe.close()
            row = null
        }
    }
}
