import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillora

// The second destination: search the catalogue, switch the Spanish-only filter, choose a category
// and page through the results. Everything shown comes from the shared catalogue state; the search
// text and the scroll position belong to this screen.
Page {
    id: page
    objectName: "explorePage"

    // How close to the end of the list scrolling starts loading the next page.
    readonly property real loadMoreDistance: 300
    // How far beyond the visible area list items are built.
    readonly property real buildAhead: 250
    readonly property bool _hasBooks: Catalog.books.count > 0

    property var _lifetime: ({
                                "alive": true
                            })

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: "Explorar"
    }

    function _openBook(book) {
        ApplicationWindow.window.openBook(book)
    }

    function _search() {
        Catalog.find(searchField.text)
    }

    function _clearSearch() {
        searchField.clear()
        Catalog.find("")
    }

    // Runs at every change of the list's scroll position.
    function _onScroll() {
        if (!results.visible)
            return
        const position = results.contentY - results.originY
        const maxPosition = results.contentHeight + results.topMargin + results.bottomMargin - results.height
        if (position >= maxPosition - loadMoreDistance)
            Catalog.fetchMore()
    }

    // The trailing spinner asks for the next page whenever it is built while more pages are
    // expected and none is loading, so a page that does not fill the list still leads to the next.
    function _checkTrailingItem() {
        if (!_lifetime.alive || !results.visible)
            return
        // Place the rows of a list that has just changed before looking where its end is.
        results.forceLayout()
        const trailing = results.footerItem
        if (!trailing || trailing.height <= 0)
            return
        const state = Catalog.state
        if (!state.hasMore || state.isLoadingMore)
            return
        const top = trailing.y - results.contentY
        if (top < results.height + buildAhead && top + trailing.height > -buildAhead)
            Qt.callLater(function () {
                Catalog.fetchMore()
            })
    }

    function _refresh() {
        refresher.refreshing = true
        const lifetime = _lifetime
        Catalog.reload().then(function () {
            if (lifetime.alive)
                refresher.refreshing = false
        })
    }

    Component.onCompleted: {
        const lifetime = _lifetime
        Qt.callLater(function () {
            // Home, built first, usually has the first page on its way already.
            if (lifetime.alive && Catalog.books.count === 0 && !Catalog.state.isLoading)
                Catalog.reload()
        })
    }
    Component.onDestruction: _lifetime.alive = false

    Connections {
        target: Catalog
        function onStateChanged() {
            const lifetime = page._lifetime
            Qt.callLater(function () {
                if (lifetime.alive)
                    page._checkTrailingItem()
            })
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "exploreControls"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            spacing: 8

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Buscar audiolibros..."
                placeholderTextColor: AppTheme.mutedText
                color: AppTheme.mainText
                font.pixelSize: 16
                leftPadding: 52
                rightPadding: clearButton.visible ? 52 : 16
                topPadding: 16
                bottomPadding: 16
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                onAccepted: page._search()

                background: Rectangle {
                    implicitHeight: 56
                    radius: AppTheme.textFieldRadius
                    color: AppTheme.raisedSurface
                }

                AppIcon {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    color: AppTheme.mutedText
                }

                ToolButton {
                    id: clearButton
                    objectName: "clearSearchButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchField.text.length > 0
                    icon.source: AppTheme.icon("close")
                    icon.color: AppTheme.mutedText
                    focusPolicy: Qt.NoFocus
                    onClicked: page._clearSearch()
                }
            }

            Row {
                spacing: 8

                FilterChip {
                    objectName: "spanishOnlyChip"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Solo español"
                    selected: Catalog.state.spanishOnly
                    onClicked: Catalog.toggleSpanishOnly()
                }

                Text {
                    objectName: "countText"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page._hasBooks
                    text: Catalog.books.count + " libros"
                    color: AppTheme.mutedText
                    font.pixelSize: 13
                }
            }
        }

        ListView {
            objectName: "categoryStrip"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            implicitHeight: 44
            orientation: ListView.Horizontal
            leftMargin: 16
            rightMargin: 16
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: Catalog.categories

            delegate: FilterChip {
                required property var modelData
                required property int index

                objectName: "categoryChip_" + modelData.id
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                text: modelData.label
                selected: Catalog.state.selectedCategoryId === modelData.id
                onClicked: Catalog.selectCategory(modelData.id)
            }
        }

        Item {
            objectName: "resultArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "resultsLoading"
                anchors.centerIn: parent
                visible: Catalog.state.isLoading && !page._hasBooks
                running: visible
            }

            Text {
                objectName: "resultsMessage"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: !Catalog.state.isLoading && !page._hasBooks
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Catalog.state.hasError ? Catalog.state.error : "No se encontraron audiolibros"
                color: AppTheme.mainText
                font.pixelSize: AppTheme.bodyTextSize
            }

            ListView {
                id: results
                objectName: "resultList"
                anchors.fill: parent
                visible: page._hasBooks
                clip: true
                model: Catalog.books
                cacheBuffer: page.buildAhead
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragOverBounds
                onContentYChanged: page._onScroll()

                delegate: BookCard {
                    required property var book

                    width: ListView.view.width
                    compact: true
                    onTapped: page._openBook(book)
                }

                footer: Item {
                    objectName: "trailingItem"
                    width: ListView.view ? ListView.view.width : 0
                    readonly property bool shown: Catalog.state.hasMore || Catalog.state.isLoadingMore
                    height: shown ? trailingSpinner.implicitHeight + 48 : 0
                    visible: shown
                    // Placed or sized after the list changed: look again whether it is in view.
                    onHeightChanged: Qt.callLater(page._checkTrailingItem)
                    onYChanged: Qt.callLater(page._checkTrailingItem)

                    BusyIndicator {
                        id: trailingSpinner
                        objectName: "trailingSpinner"
                        anchors.centerIn: parent
                        running: parent.shown
                    }
                }
            }

            RefreshIndicator {
                id: refresher
                objectName: "exploreRefresh"
                flickable: results
                visible: results.visible && (refreshing || pull > 0)
                onRefresh: page._refresh()
            }
        }
    }
}
