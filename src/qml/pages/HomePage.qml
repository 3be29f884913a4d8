import QtQuick
import QtQuick.Controls
import Quillora

// The first destination: the book being listened to, the favourites, the catalogue's current list
// (at most 15 books) and the recently added books. Pulling the page down reloads the catalogue's
// first page and then the recent books.
Page {
    id: page
    objectName: "homePage"

    // The recently added books, fetched at start and on every refresh.
    property var recentBooks: []
    // True until a fetch of recent books has delivered its list.
    property bool recentLoading: true
    // The first books of the catalogue's list, for the popular row.
    property var popularBooks: []
    readonly property int popularLimit: 15

    // Shared with the fetch callbacks, which must not touch the page once it is gone.
    property var _lifetime: ({
                                "alive": true
                            })

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: "Quillora"
    }

    function _loadRecent(done) {
        const lifetime = _lifetime
        Catalog.recentOrNull().then(function (books) {
            if (!lifetime.alive)
                return
            // A failed fetch keeps what is shown: hidden after a failed start, the earlier books after
            // a failed refresh.
            if (books !== null && books !== undefined) {
                page.recentBooks = books
                page.recentLoading = false
            }
            if (done)
                done()
        })
    }

    function _openBook(book) {
        ApplicationWindow.window.openBook(book)
    }

    function _refresh() {
        refresher.refreshing = true
        const lifetime = _lifetime
        Catalog.reload().then(function () {
            if (!lifetime.alive)
                return
            page._loadRecent(function () {
                refresher.refreshing = false
            })
        })
    }

    function _continueListening() {
        Player.setExpanded()
        ApplicationWindow.window.openPlayer()
    }

    function _updatePopular() {
        const books = []
        const count = Math.min(popularLimit, Catalog.books.count)
        for (let i = 0; i < count; ++i)
            books.push(Catalog.books.at(i))
        popularBooks = books
    }

    Component.onCompleted: {
        _updatePopular()
        const lifetime = _lifetime
        Qt.callLater(function () {
            if (!lifetime.alive)
                return
            // The explore screen may have started the first page already.
            if (!Catalog.state.isLoading)
                Catalog.reload()
            page._loadRecent()
        })
    }
    Component.onDestruction: _lifetime.alive = false

    Connections {
        target: Catalog.books
        function onModelReset() {
            page._updatePopular()
        }
        function onRowsInserted() {
            page._updatePopular()
        }
        function onRowsRemoved() {
            page._updatePopular()
        }
    }

    Flickable {
        id: scroller
        objectName: "homeList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 24
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds

        Column {
            id: sections
            width: scroller.width

            // Built only when shown, so the first frame holds what is on screen.
            Loader {
                width: parent.width
                active: Player.hasBook
                visible: active
                sourceComponent: Component {
                    Column {
                        objectName: "continueSection"
                        width: parent.width

                        SectionHeader {
                            width: parent.width
                            title: "Continuar escuchando"
                        }

                        BookCard {
                            objectName: "continueCard"
                            width: parent.width
                            compact: true
                            book: Player.currentBook
                            onTapped: page._continueListening()
                        }
                    }
                }
            }

            // Built only when shown.
            Loader {
                width: parent.width
                active: Listening.inProgress.count > 0
                visible: active
                sourceComponent: Component {
                    InProgressSection {
                        width: parent.width
                        onBookTapped: book => page._openBook(book)
                    }
                }
            }

            // Built only when shown.
            Loader {
                width: parent.width
                active: Favorites.books.count > 0
                visible: active
                sourceComponent: Component {
                    Column {
                        objectName: "favoritesSection"
                        width: parent.width

                        SectionHeader {
                            objectName: "favoritesHeader"
                            width: parent.width
                            title: "Favoritos"
                            hasAction: true
                            // There is no screen listing every favourite yet.
                            onActionTriggered: {}
                        }

                        BookRow {
                            objectName: "favoritesRow"
                            width: parent.width
                            model: Favorites.books
                            onBookTapped: book => page._openBook(book)
                        }
                    }
                }
            }

            SectionHeader {
                objectName: "popularHeader"
                width: parent.width
                title: "Populares en español"
            }

            Item {
                objectName: "popularLoading"
                width: parent.width
                implicitHeight: spinner.implicitHeight + 64
                visible: Catalog.state.isLoading && Catalog.books.count === 0

                BusyIndicator {
                    id: spinner
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            Item {
                objectName: "popularEmpty"
                width: parent.width
                implicitHeight: emptyText.implicitHeight + 64
                visible: !Catalog.state.isLoading && Catalog.books.count === 0

                Text {
                    id: emptyText
                    objectName: "popularEmptyText"
                    anchors.centerIn: parent
                    width: parent.width - 64
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "No se encontraron audiolibros"
                    color: AppTheme.mainText
                    font.pixelSize: AppTheme.bodyTextSize
                }
            }

            // Built only when shown.
            Loader {
                width: parent.width
                active: Catalog.books.count > 0
                visible: active
                sourceComponent: Component {
                    BookRow {
                        objectName: "popularRow"
                        width: parent.width
                        model: page.popularBooks
                        onBookTapped: book => page._openBook(book)
                    }
                }
            }

            // Built only when shown.
            Loader {
                width: parent.width
                active: !page.recentLoading && page.recentBooks.length > 0
                visible: active
                sourceComponent: Component {
                    Column {
                        objectName: "recentSection"
                        width: parent.width

                        SectionHeader {
                            width: parent.width
                            title: "Recientes"
                        }

                        BookRow {
                            objectName: "recentRow"
                            width: parent.width
                            model: page.recentBooks
                            onBookTapped: book => page._openBook(book)
                        }
                    }
                }
            }
        }
    }

    RefreshIndicator {
        id: refresher
        objectName: "homeRefresh"
        flickable: scroller
        onRefresh: page._refresh()
    }
}
