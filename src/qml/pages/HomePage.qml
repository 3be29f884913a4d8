// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// The first destination: the book being listened to, the favourites, the catalogue's current list
// (at most 15 books) and the recently added books. Pulling the page down reloads the catalogue's
// first page and the recent books.
Page {
    id: page
    objectName: "homePage"
    // The page's name for screen readers.
    title: qsTr("Inicio")

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: "Quillora"
    }

    // The first books of the catalogue's list, for the popular row.
    FirstRows {
        id: popularBooks
        sourceModel: Catalog.books
        limit: 15
    }

    // The recently added books, fetched at start and on every refresh. A failed fetch keeps what is
    // shown: nothing after a failed start, the earlier books after a failed refresh.
    RecentBooks {
        id: recentBooks
    }

    // The catalogue's first page, asked for once the first frame is out; the explore screen may have
    // asked for it already.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (!Catalog.state.isLoading)
                Catalog.reload()
        }
    }

    FocusInView {
        flickable: scroller
    }

    Flickable {
        id: scroller
        objectName: "homeList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + AppTheme.largeGap
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {
            Accessible.name: qsTr("Inicio")
        }

        Column {
            id: sections
            width: scroller.width

            // Built only when shown, so the first frame holds what is on screen.
            Repeater {
                model: Player.hasBook ? 1 : 0

                Column {
                    objectName: "continueSection"
                    width: parent.width

                    SectionHeader {
                        width: parent.width
                        title: qsTr("Continuar escuchando")
                    }

                    BookCard {
                        objectName: "continueCard"
                        width: parent.width
                        compact: true
                        book: Player.currentBook
                        onTapped: {
                            Player.setExpanded()
                            Navigation.openPlayer()
                        }
                    }
                }
            }

            BookSection {
                width: parent.width
                name: "inProgress"
                title: qsTr("En curso")
                books: Listening.inProgress
                onBookTapped: tappedBook => Navigation.openBook(tappedBook)
            }

            BookSection {
                width: parent.width
                name: "favorites"
                title: qsTr("Favoritos")
                books: Favorites.books
                hasAction: true
                onActionTriggered: Navigation.openFavorites()
                onBookTapped: tappedBook => Navigation.openBook(tappedBook)
            }

            SectionHeader {
                objectName: "popularHeader"
                width: parent.width
                title: qsTr("Populares en español")
            }

            Item {
                objectName: "popularLoading"
                width: parent.width
                implicitHeight: spinner.implicitHeight + 2 * AppTheme.sectionGap
                visible: Catalog.state.isLoading && Catalog.books.count === 0

                BusyIndicator {
                    id: spinner
                    anchors.centerIn: parent
                    running: parent.visible
                    Accessible.name: qsTr("Cargando audiolibros")
                }
            }

            Item {
                objectName: "popularEmpty"
                width: parent.width
                implicitHeight: emptyText.implicitHeight + 2 * AppTheme.sectionGap
                visible: !Catalog.state.isLoading && Catalog.books.count === 0 && !Catalog.state.hasError

                Text {
                    id: emptyText
                    objectName: "popularEmptyText"
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.sectionGap
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("No se encontraron audiolibros")
                    color: AppTheme.mainText
                    font.pixelSize: AppTheme.bodyTextSize
                }
            }

            // A failed load with nothing to show, cache included: the failure, not an empty result.
            Item {
                objectName: "popularError"
                width: parent.width
                implicitHeight: popularFailure.implicitHeight + 2 * AppTheme.sectionGap
                visible: !Catalog.state.isLoading && Catalog.books.count === 0 && Catalog.state.hasError

                RetryMessage {
                    id: popularFailure
                    objectName: "popularFailure"
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.sectionGap
                    horizontalAlignment: Text.AlignHCenter
                    text: Catalog.state.error
                    // As a pull does: the recent books may have failed too.
                    onRetry: {
                        Catalog.retry()
                        recentBooks.reload()
                    }
                }
            }

            // Built only when shown, so the first frame holds what is on screen.
            Repeater {
                model: Catalog.books.count > 0 ? 1 : 0

                BookRow {
                    objectName: "popularRow"
                    width: parent.width
                    model: popularBooks
                    Accessible.name: qsTr("Populares en español")
                    onBookTapped: tappedBook => Navigation.openBook(tappedBook)
                }
            }

            BookSection {
                width: parent.width
                name: "recent"
                title: qsTr("Recientes")
                books: recentBooks
                shown: recentBooks.loaded && recentBooks.count > 0
                onBookTapped: tappedBook => Navigation.openBook(tappedBook)
            }
        }
    }

    // Pulling down reloads the catalogue's first page and the recent books; the indicator spins until
    // both have settled.
    RefreshIndicator {
        objectName: "homeRefresh"
        flickable: scroller
        busy: Catalog.state.isLoading || recentBooks.loading
        onRefresh: {
            Catalog.reload()
            recentBooks.reload()
        }
    }
}
