// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillora

// The second destination: search the catalogue, switch the Spanish-only filter, choose a category
// and page through the results. Everything shown comes from the shared catalogue, the search field's
// text too, so that a field built anew shows the query that filters the list; the scroll position
// belongs to this screen.
Page {
    id: page
    objectName: "explorePage"
    // The page's name for screen readers.
    title: qsTr("Explorar")

    // How close to the end of the list scrolling starts loading the next page.
    readonly property real loadMoreDistance: 300
    // How far beyond the visible area list items are built.
    readonly property real buildAhead: 250
    readonly property bool hasBooks: Catalog.books.count > 0

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: qsTr("Explorar")
    }

    function search() {
        Catalog.find(searchField.text)
    }

    function clearSearch() {
        Catalog.find("")
        searchField.forceActiveFocus()
    }

    // Runs at every change of the list's scroll position.
    function loadMoreNearEnd() {
        if (!results.visible)
            return
        const position = results.contentY - results.originY
        const maxPosition = results.contentHeight + results.topMargin + results.bottomMargin - results.height
        if (position >= maxPosition - loadMoreDistance)
            Catalog.fetchMore()
    }

    // The trailing spinner asks for the next page whenever it is built while more pages are
    // expected and none is loading, so a page that does not fill the list still leads to the next.
    function checkTrailingItem() {
        if (!results.visible)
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
            fetchMoreLater.restart()
    }

    // Home, built first, usually has the first page on its way already.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (Catalog.books.count === 0 && !Catalog.state.isLoading)
                Catalog.reload()
        }
    }

    // Runs after the current event, like a queued call, and never after the page is gone.
    Timer {
        id: trailingCheck
        interval: 0
        onTriggered: page.checkTrailingItem()
    }

    Timer {
        id: fetchMoreLater
        interval: 0
        onTriggered: Catalog.fetchMore()
    }

    Connections {
        target: Catalog
        function onStateChanged() {
            trailingCheck.restart()
        }
    }

    Connections {
        target: Navigation
        function onSearchFieldRequested() {
            searchField.forceActiveFocus(Qt.ShortcutFocusReason)
            searchField.selectAll()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "exploreControls"
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.margin
            Layout.rightMargin: AppTheme.margin
            Layout.topMargin: AppTheme.margin
            spacing: AppTheme.gap

            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                text: Catalog.searchText
                onTextEdited: Catalog.searchText = text
                placeholderText: qsTr("Buscar audiolibros...")
                placeholderTextColor: AppTheme.mutedText
                color: AppTheme.mainText
                font.pixelSize: AppTheme.itemTitleSize
                leftPadding: 52
                rightPadding: clearButton.visible ? 52 : AppTheme.margin
                topPadding: AppTheme.margin
                bottomPadding: AppTheme.margin
                Accessible.name: qsTr("Buscar audiolibros")
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                onAccepted: page.search()

                background: Rectangle {
                    implicitHeight: 56
                    radius: AppTheme.textFieldRadius
                    color: AppTheme.raisedSurface

                    FocusMark {
                        shown: searchField.activeFocus
                        radius: AppTheme.textFieldRadius
                    }
                }

                AppIcon {
                    x: AppTheme.margin
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    color: AppTheme.mutedText
                }

                ToolButton {
                    id: clearButton
                    objectName: "clearSearchButton"
                    anchors.right: parent.right
                    anchors.rightMargin: AppTheme.smallGap
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchField.text.length > 0
                    icon.source: AppTheme.icon("close")
                    icon.color: AppTheme.mutedText
                    focusPolicy: Qt.TabFocus
                    Accessible.name: qsTr("Borrar la búsqueda")
                    onClicked: page.clearSearch()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    FocusMark {
                        target: clearButton
                        radius: width / 2
                    }
                }
            }

            Row {
                spacing: AppTheme.gap

                FilterChip {
                    objectName: "spanishOnlyChip"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Solo español")
                    selected: Catalog.state.spanishOnly
                    onClicked: Catalog.toggleSpanishOnly()
                }

                Text {
                    objectName: "countText"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.hasBooks
                    text: qsTr("%n libros", "", Catalog.books.count)
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.smallTextSize
                }
            }
        }

        RovingRow {
            id: categoryStrip
            objectName: "categoryStrip"
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.gap
            Layout.bottomMargin: AppTheme.gap
            implicitHeight: 44
            leftMargin: AppTheme.margin
            rightMargin: AppTheme.margin
            spacing: AppTheme.gap
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Categorías")
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: Catalog.categories
            ScrollBar.horizontal: ScrollBar {
                Accessible.name: qsTr("Categorías")
            }

            HorizontalWheel {
                view: categoryStrip
            }

            delegate: FilterChip {
                required property var modelData

                objectName: "categoryChip_" + modelData.id
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                text: modelData.label
                selected: Catalog.state.selectedCategoryId === modelData.id
                focus: ListView.isCurrentItem
                focusPolicy: Qt.NoFocus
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
                visible: Catalog.state.isLoading && !page.hasBooks
                running: visible
                Accessible.name: qsTr("Cargando audiolibros")
            }

            Text {
                objectName: "resultsMessage"
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.margin
                visible: !Catalog.state.isLoading && !page.hasBooks && !Catalog.state.hasError
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("No se encontraron audiolibros")
                color: AppTheme.mainText
                font.pixelSize: AppTheme.bodyTextSize
            }

            RetryMessage {
                objectName: "resultsError"
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.margin
                visible: !Catalog.state.isLoading && !page.hasBooks && Catalog.state.hasError
                horizontalAlignment: Text.AlignHCenter
                text: Catalog.state.error
                onRetry: Catalog.retry()
            }

            ListView {
                id: results
                objectName: "resultList"
                anchors.fill: parent
                visible: page.hasBooks
                clip: true
                model: Catalog.books
                cacheBuffer: page.buildAhead
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragOverBounds
                onContentYChanged: page.loadMoreNearEnd()
                // The trailing spinner placed or sized anew: look again whether it is in view.
                onContentHeightChanged: trailingCheck.restart()
                onHeightChanged: trailingCheck.restart()
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Resultados")
                ScrollBar.vertical: ScrollBar {
                    Accessible.name: qsTr("Resultados")
                }

                delegate: BookCard {
                    required book
                    required property int index

                    width: ListView.view.width
                    compact: true
                    onTapped: Navigation.openBook(book)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            ListView.view.positionViewAtIndex(index, ListView.Contain)
                    }
                }

                footer: Item {
                    objectName: "trailingItem"
                    width: ListView.view ? ListView.view.width : 0
                    readonly property bool shown: Catalog.state.hasMore || Catalog.state.isLoadingMore
                    height: shown ? trailingSpinner.implicitHeight + 2 * AppTheme.largeGap : 0
                    visible: shown

                    BusyIndicator {
                        id: trailingSpinner
                        objectName: "trailingSpinner"
                        anchors.centerIn: parent
                        running: parent.shown
                        Accessible.name: qsTr("Cargando más audiolibros")
                    }
                }
            }

            // Pulling down reloads the first page; the indicator spins until it has settled.
            RefreshIndicator {
                objectName: "exploreRefresh"
                flickable: results
                visible: results.visible && (refreshing || pull > 0)
                busy: Catalog.state.isLoading
                onRefresh: Catalog.reload()
            }
        }
    }
}
