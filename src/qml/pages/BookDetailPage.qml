import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// One book: its cover under a collapsing header with the favourite heart, its title, author and
// details, "Reproducir" and the download button, its description and its chapters. On a wide
// window the chapters are also listed in a panel at the end edge, where a tap starts a chapter
// without leaving the page. The page first shows the book it was given and switches once to the
// record completed with the Internet Archive's cover and length when that arrives.
//
// Playing and downloading run in BookActions, so they reach the player or the download even when
// the page is closed while they wait; only the notice and the opening of the player need the page.
Page {
    id: page
    objectName: "bookPage"

    // The book the page was opened with.
    property var book
    // The book shown and acted on: `book`, replaced once by the completed record.
    property var _book: book
    property bool _enriched: false

    readonly property bool tabletLayout: Math.min(width, height) >= AppTheme.tabletBreakpoint
    readonly property real headerHeight: tabletLayout ? 320 : 260
    readonly property var appWindow: ApplicationWindow.window
    readonly property bool onTop: visible && StackView.status === StackView.Active

    readonly property bool chaptersReady: !chapterLookup.loading && !chapterLookup.failed

    // The chapter of the book being played, when it is this book; -1 otherwise.
    readonly property int highlightedIndex: Player.hasBook && _book && Player.currentBook.id === _book.id
                                            ? Player.currentFileIndex : -1

    // Reading `Downloads.state` first makes these follow every change of the downloads state.
    readonly property bool downloading: _book ? (Downloads.state, Downloads.isDownloading(_book.id)) : false
    readonly property bool downloaded: _book ? (Downloads.state, Downloads.isDownloaded(_book.id)) : false
    readonly property var downloadProgress: downloading ? Downloads.state.progressOf(_book.id) : null

    // The last favourite status known for the book; null while it is first looked up or when the
    // lookup failed. A status being looked up again keeps showing the one before.
    property var _favourite: null

    // Shared with the callbacks of the actions, which must not touch the page once it is gone.
    property var _lifetime: ({
                                 "alive": true
                             })

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    Component.onCompleted: _takeEnriched()
    Component.onDestruction: _lifetime.alive = false

    // Makes the completed record the shown book, once.
    function _takeEnriched() {
        if (_enriched || enrichment.loading || !enrichment.result || !enrichment.result.valid)
            return
        _enriched = true
        if (!enrichment.result.same(_book))
            _book = enrichment.result
    }

    function _updateFavourite() {
        if (favourite.loading)
            return
        _favourite = favourite.failed ? null : favourite.value
    }

    function _play() {
        const lifetime = _lifetime
        BookActions.play(_book).then(function (outcome) {
            if (!lifetime.alive)
                return
            if (outcome === BookActions.NoChapters)
                snackBar.show("No hay capítulos disponibles")
            else if (outcome === BookActions.Played)
                page.appWindow.openPlayer()
        })
    }

    function _download() {
        const lifetime = _lifetime
        BookActions.download(_book).then(function (outcome) {
            if (lifetime.alive && outcome === BookActions.Started)
                snackBar.show("Descargando...")
        })
    }

    // A chapter tapped in the main column plays it and opens the player; one tapped in the wide
    // layout's panel only plays it.
    function _playChapter(index, openPlayer) {
        const lifetime = _lifetime
        BookActions.playChapter(_book, chapterLookup.chapters, index).then(function (outcome) {
            if (lifetime.alive && openPlayer && outcome === BookActions.Played)
                page.appWindow.openPlayer()
        })
    }

    function _toggleFavourite() {
        Favorites.toggle(_book)
    }

    EnrichedBook {
        id: enrichment
        book: page.book
        onOutcomeChanged: page._takeEnriched()
    }

    BookChapters {
        id: chapterLookup
        book: page._book
    }

    IsFavorite {
        id: favourite
        bookId: page._book ? page._book.id : ""
        onOutcomeChanged: page._updateFavourite()
        Component.onCompleted: page._updateFavourite()
    }

    Shortcut {
        sequence: "Escape"
        enabled: page.onTop
        onActivated: page.appWindow.back()
    }

    Flickable {
        id: scroller
        objectName: "detailScroller"
        width: page.tabletLayout ? Math.round(page.width * 2 / 3) : page.width
        height: page.height
        contentWidth: width
        contentHeight: column.implicitHeight
        // Can always be dragged, even when everything fits.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width

            Artwork {
                objectName: "detailCover"
                width: parent.width
                height: page.headerHeight
                source: page._book ? CoverArt.urlFor(page._book) : ""
            }

            Column {
                objectName: "detailInfo"
                x: 20
                width: parent.width - 40
                topPadding: 20

                Text {
                    objectName: "detailTitle"
                    width: parent.width
                    text: page._book ? page._book.title : ""
                    color: AppTheme.mainText
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }

                Item {
                    width: 1
                    height: 8
                    visible: author.visible
                }

                Text {
                    id: author
                    objectName: "detailAuthor"
                    width: parent.width
                    visible: page._book ? page._book.hasAuthor : false
                    text: visible ? page._book.author : ""
                    color: AppTheme.mutedText
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                }

                Item {
                    width: 1
                    height: 8
                    visible: metadata.visible
                }

                Text {
                    id: metadata
                    objectName: "detailMetadata"

                    readonly property var parts: {
                        const book = page._book
                        const found = []
                        if (book && book.hasLanguage)
                            found.push(book.languageName)
                        if (book && book.hasDuration)
                            found.push(book.durationText)
                        return found
                    }

                    width: parent.width
                    visible: parts.length > 0
                    text: parts.join(" · ")
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.bodyTextSize
                    wrapMode: Text.Wrap
                }

                Item {
                    width: 1
                    height: 20
                }

                Item {
                    width: parent.width
                    height: 48

                    Button {
                        id: playButton
                        objectName: "playButton"
                        anchors.left: parent.left
                        anchors.right: downloadButton.visible ? downloadButton.left : parent.right
                        anchors.rightMargin: downloadButton.visible ? 12 : 0
                        height: parent.height
                        topInset: 0
                        bottomInset: 0
                        text: "Reproducir"
                        font.capitalization: Font.MixedCase
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        icon.source: AppTheme.icon("play")
                        icon.color: AppTheme.textOnAccent
                        Material.foreground: AppTheme.textOnAccent
                        onClicked: page._play()

                        background: Rectangle {
                            radius: height / 2
                            color: playButton.down ? Qt.darker(AppTheme.accent, 1.2) : AppTheme.accent
                        }
                    }

                    RoundButton {
                        id: downloadButton
                        objectName: "downloadButton"
                        anchors.right: parent.right
                        // A book found on the device is all local files already: nothing to download.
                        visible: page._book ? !page._book.isLocal : false
                        width: 48
                        height: 48
                        padding: 0
                        topInset: 0
                        bottomInset: 0
                        leftInset: 0
                        rightInset: 0
                        enabled: !page.downloading
                        onClicked: page._download()

                        contentItem: Item {
                            AppIcon {
                                objectName: "downloadIcon"
                                anchors.centerIn: parent
                                icon: page.downloaded ? "download_done" : "download"
                                color: downloadButton.enabled ? AppTheme.mainText
                                                              : Qt.rgba(AppTheme.mainText.r, AppTheme.mainText.g,
                                                                        AppTheme.mainText.b, 0.38)
                            }
                        }

                        background: Rectangle {
                            radius: width / 2
                            color: downloadButton.enabled ? AppTheme.selectedChip : Qt.rgba(1, 1, 1, 0.12)
                        }
                    }
                }

                // How far a running download of this book has come: a thin bar and the chapters done.
                Item {
                    id: downloadProgress
                    objectName: "downloadProgress"

                    readonly property int done: page.downloadProgress ? page.downloadProgress.done : 0
                    readonly property int total: page.downloadProgress ? page.downloadProgress.total : 0

                    width: parent.width
                    height: visible ? 24 : 0
                    visible: page.downloading

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: progressText.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: progressText.verticalCenter
                        height: 3
                        radius: 1.5
                        color: AppTheme.raisedSurface

                        Rectangle {
                            objectName: "downloadProgressBar"
                            width: downloadProgress.total > 0 ? parent.width * downloadProgress.done / downloadProgress.total : 0
                            height: parent.height
                            radius: parent.radius
                            color: AppTheme.accent
                        }
                    }

                    Text {
                        id: progressText
                        objectName: "downloadProgressText"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        text: downloadProgress.done + "/" + downloadProgress.total
                        color: AppTheme.mutedText
                        font.pixelSize: 12
                    }
                }

                ListeningStatus {
                    id: listeningStatus
                    width: parent.width
                    book: page._book
                }

                Column {
                    objectName: "descriptionSection"
                    width: parent.width
                    visible: page._book ? page._book.description.length > 0 : false

                    Item {
                        width: 1
                        height: 24
                    }

                    Text {
                        text: "Descripción"
                        color: AppTheme.mainText
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }

                    Item {
                        width: 1
                        height: 8
                    }

                    Text {
                        objectName: "detailDescription"
                        width: parent.width
                        text: page._book ? page._book.description : ""
                        textFormat: Text.PlainText
                        color: AppTheme.mutedText
                        font.pixelSize: AppTheme.bodyTextSize
                        lineHeight: 1.5
                        wrapMode: Text.Wrap
                    }
                }

                Item {
                    width: 1
                    height: 24
                }

                Text {
                    objectName: "chaptersHeading"
                    text: "Capítulos"
                    color: AppTheme.mainText
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
            }

            // The chapter area: a spinner while the chapters are looked up, the failure, or the list.
            Item {
                objectName: "chapterLoading"
                width: parent.width
                height: visible ? spinner.implicitHeight + 64 : 0
                visible: chapterLookup.loading

                BusyIndicator {
                    id: spinner
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            RetryMessage {
                objectName: "chapterError"
                x: 16
                width: parent.width - 32
                topPadding: 16
                bottomPadding: 16
                visible: !chapterLookup.loading && chapterLookup.failed
                text: visible ? chapterLookup.failureMessage : ""
                onRetry: chapterLookup.retry()
            }

            ChapterList {
                objectName: "detailChapters"
                width: parent.width
                visible: page.chaptersReady
                chapters: page.chaptersReady ? chapterLookup.chapters : null
                currentIndex: page.highlightedIndex
                listenedCount: listeningStatus.listenedChapters
                onChapterTap: index => page._playChapter(index, true)
            }

            Item {
                width: 1
                height: 32
            }
        }
    }

    // The pinned top bar over the header: clear over the cover, page background once the cover has
    // scrolled away.
    ActionToolBar {
        objectName: "detailToolBar"
        width: scroller.width
        backgroundColor: Qt.rgba(AppTheme.pageBackground.r, AppTheme.pageBackground.g, AppTheme.pageBackground.b,
                                 Math.max(0, Math.min(1, scroller.contentY / Math.max(1, page.headerHeight - height))))
        onBackTriggered: page.appWindow.back()

        ToolButton {
            objectName: "favoriteButton"
            visible: page._favourite !== null
            icon.source: AppTheme.icon(page._favourite ? "favorite" : "favorite_border")
            icon.color: AppTheme.mainText
            onClicked: page._toggleFavourite()
        }
    }

    Rectangle {
        objectName: "panelDivider"
        x: scroller.width
        width: 1
        height: page.height
        visible: page.tabletLayout
        color: AppTheme.divider
    }

    // The wide layout's chapter panel.
    Item {
        objectName: "chapterPanel"
        x: scroller.width + 1
        width: page.width - x
        height: page.height
        visible: page.tabletLayout

        BusyIndicator {
            objectName: "panelLoading"
            anchors.centerIn: parent
            visible: chapterLookup.loading
            running: visible
        }

        RetryMessage {
            objectName: "panelError"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            visible: !chapterLookup.loading && chapterLookup.failed
            text: visible ? chapterLookup.failureMessage : ""
            onRetry: chapterLookup.retry()
        }

        Text {
            id: panelHeading
            objectName: "panelHeading"
            x: 16
            y: 16
            visible: panelList.visible
            text: "Capítulos"
            color: AppTheme.mainText
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }

        Flickable {
            id: panelList
            objectName: "panelScroller"
            anchors.top: panelHeading.bottom
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            width: parent.width
            visible: page.chaptersReady
            contentWidth: width
            contentHeight: panelChapters.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ChapterList {
                id: panelChapters
                objectName: "panelChapters"
                width: panelList.width
                chapters: page.tabletLayout && page.chaptersReady ? chapterLookup.chapters : null
                currentIndex: page.highlightedIndex
                listenedCount: listeningStatus.listenedChapters
                onChapterTap: index => page._playChapter(index, false)
            }
        }
    }

    SnackBar {
        id: snackBar
        width: scroller.width
        anchors.bottom: parent.bottom
    }
}
