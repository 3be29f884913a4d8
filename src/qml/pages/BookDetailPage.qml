// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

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
// the page is closed while they wait; the page hears how they ended while it exists. The mini player
// shows at its foot while a book is loaded.
Page {
    id: page
    objectName: "bookPage"
    // The page's name for screen readers.
    title: page.book.title

    // The book the page was opened with.
    property book book
    // The book shown and acted on: `book`, replaced once by the completed record.
    property book shownBook: book
    property bool enriched: false

    readonly property bool tabletLayout: Math.min(width, height) >= AppTheme.tabletBreakpoint
    readonly property real headerHeight: tabletLayout ? 320 : 260

    readonly property bool chaptersReady: !chapterLookup.loading && !chapterLookup.failed

    // The chapter of the book being played, when it is this book; -1 otherwise.
    readonly property int highlightedIndex: chapterLookup.playingIndex

    // Asked of the downloads state, so that they follow every change of it.
    readonly property bool downloading: Downloads.state.isDownloading(shownBook.id)
    readonly property bool downloaded: Downloads.state.isDownloaded(shownBook.id)
    readonly property int downloadDone: Downloads.state.chaptersDone(shownBook.id)
    readonly property int downloadTotal: Downloads.state.chaptersTotal(shownBook.id)

    // The last favourite status known for the book. A status being looked up again keeps showing
    // the one before; none is shown while it is first looked up or when the lookup failed.
    property bool favouriteKnown: false
    property bool favourite: false

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    // Pausing without going back to the shell.
    footer: MiniPlayerSlot {}

    Component.onCompleted: takeEnriched()

    // Makes the completed record the shown book, once.
    function takeEnriched() {
        if (enriched || enrichment.loading || !enrichment.result.valid)
            return
        enriched = true
        if (!enrichment.result.same(shownBook))
            shownBook = enrichment.result
    }

    function updateFavourite() {
        if (favouriteLookup.loading)
            return
        favouriteKnown = !favouriteLookup.failed
        favourite = favouriteKnown && favouriteLookup.value
    }

    // Whether the player opens once a chapter asked for here plays: a chapter of the main column
    // opens it, one of the wide layout's panel only plays.
    property bool openPlayerForChapter: false

    function play() {
        BookActions.play(shownBook)
    }

    function playChapter(index: int, openPlayer: bool) {
        openPlayerForChapter = openPlayer
        BookActions.playChapter(shownBook, chapterLookup.chapters, index)
    }

    // How an action of this book ended: its notice, or the player.
    Connections {
        target: BookActions

        function onFinished(bookId: string, action: int, outcome: int) {
            if (bookId !== page.shownBook.id)
                return
            // "Descargar" on a book without chapters does nothing visible; only "Reproducir" says why.
            if (outcome === BookActions.NoChapters && action !== BookActions.Download)
                snackBar.show(qsTr("No hay capítulos disponibles"), "")
            else if (outcome === BookActions.Started)
                snackBar.show(qsTr("Descargando..."), "")
            else if (outcome === BookActions.Played && (action === BookActions.Play || page.openPlayerForChapter))
                Navigation.openPlayer()
        }
    }

    EnrichedBook {
        id: enrichment
        book: page.book
        onOutcomeChanged: page.takeEnriched()
    }

    BookChapters {
        id: chapterLookup
        book: page.shownBook
    }

    IsFavorite {
        id: favouriteLookup
        bookId: page.shownBook.id
        onOutcomeChanged: page.updateFavourite()
        Component.onCompleted: page.updateFavourite()
    }

    // The pinned top bar over the header: clear over the cover, page background once the cover has
    // scrolled away.
    AppToolBar {
        objectName: "detailToolBar"
        // Above the page's content, but first in the keyboard's order.
        z: 1
        width: scroller.width
        showBack: true
        backgroundColor: Qt.rgba(AppTheme.pageBackground.r, AppTheme.pageBackground.g, AppTheme.pageBackground.b,
                                 Math.max(0, Math.min(1, (scroller.contentY + scroller.topMargin) / Math.max(1, page.headerHeight - AppTheme.toolbarHeight))))

        ToolButton {
            id: favoriteButton
            objectName: "favoriteButton"
            visible: page.favouriteKnown
            icon.source: AppTheme.icon(page.favourite ? "favorite" : "favorite_border")
            icon.color: AppTheme.mainText
            Accessible.name: page.favourite ? qsTr("Quitar de favoritos") : qsTr("Añadir a favoritos")
            ToolTip.visible: hovered
            ToolTip.delay: AppTheme.toolTipDelay
            ToolTip.text: Accessible.name
            onClicked: Favorites.toggle(page.shownBook)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusMark {
                target: favoriteButton
                radius: width / 2
            }
        }
    }

    // The main column: the header, the book's details and its chapters, in one list that makes only
    // the rows in sight.
    ChapterList {
        id: scroller
        objectName: "detailChapters"
        width: page.tabletLayout ? Math.round(page.width * 2 / 3) : page.width
        height: page.availableHeight
        chapters: page.chaptersReady ? chapterLookup.chapters : null
        markedIndex: page.highlightedIndex
        listenedCount: chapterLookup.listenedCount
        book: page.shownBook
        bookOpenable: false
        onChapterTap: index => page.playChapter(index, true)
        bottomMargin: AppTheme.sectionGap

        above: Column {
            id: column
            width: scroller.width

            // The header: the cover sharp at its own proportions, over a blurred, darkened copy of
            // itself that fills the width.
            Item {
                objectName: "detailHeader"
                width: parent.width
                height: page.headerHeight
                clip: true

                Image {
                    objectName: "detailBackdrop"
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: CoverArt.urlFor(page.shownBook)
                    // Decoded tiny and drawn large: the smooth scaling is the blur.
                    sourceSize.width: 24
                    sourceSize.height: 24
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    asynchronous: true
                    Accessible.ignored: true
                }

                Rectangle {
                    anchors.fill: parent
                    color: AppTheme.pageBackground
                    opacity: 0.55
                }

                CoverImage {
                    objectName: "detailCover"
                    readonly property real aspect: pictureSize.height > 0 ? pictureSize.width / pictureSize.height : 1

                    anchors.horizontalCenter: parent.horizontalCenter
                    y: AppTheme.toolbarHeight
                    height: parent.height - AppTheme.toolbarHeight - AppTheme.margin
                    width: Math.min(parent.width - 2 * AppTheme.pageMargin, height * aspect)
                    fillMode: Image.PreserveAspectFit
                    backdrop: "transparent"
                    iconSize: 80
                    book: page.shownBook
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Portada de %1").arg(page.shownBook.title)
                }
            }

            Column {
                objectName: "detailInfo"
                x: AppTheme.pageMargin
                width: parent.width - 2 * AppTheme.pageMargin
                topPadding: AppTheme.pageMargin
                bottomPadding: AppTheme.pageMargin

                Text {
                    objectName: "detailTitle"
                    width: parent.width
                    text: page.shownBook.title
                    color: AppTheme.mainText
                    font.pixelSize: AppTheme.headlineSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    objectName: "detailAuthor"
                    topPadding: AppTheme.gap
                    width: parent.width
                    visible: page.shownBook.hasAuthor
                    text: visible ? page.shownBook.author : ""
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.itemTitleSize
                    wrapMode: Text.Wrap
                }

                // Who reads the book, once its chapters say.
                Text {
                    objectName: "detailReaders"
                    topPadding: AppTheme.gap
                    width: parent.width
                    visible: text.length > 0
                    text: page.chaptersReady ? chapterLookup.chapters.readersText : ""
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.bodyTextSize
                    wrapMode: Text.Wrap
                }

                Text {
                    objectName: "detailMetadata"

                    topPadding: AppTheme.gap
                    width: parent.width
                    visible: text.length > 0
                    text: {
                        const found = []
                        if (page.shownBook.hasLanguage)
                            found.push(page.shownBook.languageName)
                        // A device book's length is its count of chapters, known once they are.
                        if (chapterLookup.countText.length > 0)
                            found.push(chapterLookup.countText)
                        else if (page.shownBook.hasDuration)
                            found.push(page.shownBook.durationText)
                        return found.join(" · ")
                    }
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.bodyTextSize
                    wrapMode: Text.Wrap
                }

                Item {
                    width: parent.width
                    height: 48 + AppTheme.pageMargin

                    Button {
                        id: playButton
                        objectName: "playButton"
                        y: AppTheme.pageMargin
                        anchors.left: parent.left
                        anchors.right: downloadButton.visible ? downloadButton.left : parent.right
                        anchors.rightMargin: downloadButton.visible ? AppTheme.mediumGap : 0
                        height: 48
                        topInset: 0
                        bottomInset: 0
                        text: qsTr("Reproducir")
                        font.capitalization: Font.MixedCase
                        font.pixelSize: AppTheme.buttonTextSize
                        font.weight: Font.Medium
                        icon.source: AppTheme.icon("play")
                        icon.color: AppTheme.textOnAccent
                        Material.foreground: AppTheme.textOnAccent
                        Accessible.name: qsTr("Reproducir %1").arg(page.shownBook.title)
                        Accessible.onPressAction: clicked()
                        onClicked: page.play()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        background: Rectangle {
                            radius: height / 2
                            color: playButton.down ? AppTheme.pressedAccent : AppTheme.accent

                            FocusMark {
                                target: playButton
                                inset: -AppTheme.focusMarkWidth - 2
                                radius: height / 2
                            }
                        }
                    }

                    RoundButton {
                        id: downloadButton
                        objectName: "downloadButton"
                        y: AppTheme.pageMargin
                        anchors.right: parent.right
                        // A book found on the device is all local files already: nothing to download.
                        visible: !page.shownBook.isLocal
                        width: 48
                        height: 48
                        padding: 0
                        topInset: 0
                        bottomInset: 0
                        leftInset: 0
                        rightInset: 0
                        enabled: !page.downloading
                        Accessible.name: page.downloading ? qsTr("Descargando") : page.downloaded ? qsTr("Descargado; descargar lo que falte")
                                                                                            : qsTr("Descargar")
                        ToolTip.visible: hovered
                        ToolTip.delay: AppTheme.toolTipDelay
                        ToolTip.text: Accessible.name
                        onClicked: BookActions.download(page.shownBook)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        contentItem: Item {
                            AppIcon {
                                objectName: "downloadIcon"
                                anchors.centerIn: parent
                                icon: page.downloaded ? "download_done" : "download"
                                color: page.downloading ? AppTheme.disabledText : AppTheme.mainText
                            }
                        }

                        background: Rectangle {
                            radius: width / 2
                            color: page.downloading ? AppTheme.disabledFill : AppTheme.selectedChip

                            FocusMark {
                                target: downloadButton
                                inset: -AppTheme.focusMarkWidth - 2
                                radius: width / 2
                            }
                        }
                    }
                }

                // How far a running download of this book has come: a thin bar and the chapters done.
                Item {
                    objectName: "downloadProgress"
                    width: parent.width
                    height: visible ? 24 : 0
                    visible: page.downloading

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: progressText.left
                        anchors.rightMargin: AppTheme.mediumGap
                        anchors.verticalCenter: progressText.verticalCenter
                        height: 3
                        radius: height / 2
                        color: AppTheme.raisedSurface

                        Rectangle {
                            objectName: "downloadProgressBar"
                            width: page.downloadTotal > 0 ? parent.width * page.downloadDone / page.downloadTotal : 0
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
                        text: page.downloadDone + "/" + page.downloadTotal
                        color: AppTheme.mutedText
                        font.pixelSize: AppTheme.captionSize
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: qsTr("Descargados %1 de %n capítulos", "", page.downloadTotal).arg(page.downloadDone)
                    }
                }

                ListeningStatus {
                    id: listeningStatus
                    width: parent.width
                    book: page.shownBook
                }

                Column {
                    objectName: "descriptionSection"
                    width: parent.width
                    visible: page.shownBook.description.length > 0

                    Text {
                        topPadding: AppTheme.largeGap
                        bottomPadding: AppTheme.gap
                        text: qsTr("Descripción")
                        color: AppTheme.mainText
                        font.pixelSize: AppTheme.titleSize
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Text {
                        objectName: "detailDescription"
                        width: parent.width
                        text: page.shownBook.description
                        textFormat: Text.PlainText
                        color: AppTheme.mutedText
                        font.pixelSize: AppTheme.bodyTextSize
                        lineHeight: 1.5
                        wrapMode: Text.Wrap
                    }
                }

                Text {
                    objectName: "chaptersHeading"
                    topPadding: AppTheme.largeGap
                    text: qsTr("Capítulos")
                    color: AppTheme.mainText
                    font.pixelSize: AppTheme.titleSize
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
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
                    Accessible.name: qsTr("Cargando capítulos")
                }
            }

            RetryMessage {
                objectName: "chapterError"
                x: AppTheme.margin
                width: parent.width - 2 * AppTheme.margin
                topPadding: AppTheme.margin
                bottomPadding: AppTheme.margin
                visible: !chapterLookup.loading && chapterLookup.failed
                text: visible ? chapterLookup.failureMessage : ""
                onRetry: chapterLookup.retry()
            }
        }
    }

    Rectangle {
        objectName: "panelDivider"
        x: scroller.width
        width: 1
        height: page.availableHeight
        visible: page.tabletLayout
        color: AppTheme.divider
    }

    // The wide layout's chapter panel.
    Item {
        objectName: "chapterPanel"
        x: scroller.width + 1
        width: page.width - x
        height: page.availableHeight
        visible: page.tabletLayout

        BusyIndicator {
            objectName: "panelLoading"
            anchors.centerIn: parent
            visible: chapterLookup.loading
            running: visible
            Accessible.name: qsTr("Cargando capítulos")
        }

        RetryMessage {
            objectName: "panelError"
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.margin
            horizontalAlignment: Text.AlignHCenter
            visible: !chapterLookup.loading && chapterLookup.failed
            text: visible ? chapterLookup.failureMessage : ""
            onRetry: chapterLookup.retry()
        }

        Text {
            id: panelHeading
            objectName: "panelHeading"
            x: AppTheme.margin
            y: AppTheme.margin
            visible: panelList.visible
            text: qsTr("Capítulos")
            color: AppTheme.mainText
            font.pixelSize: AppTheme.titleSize
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Accessible.ignored: true
        }

        ChapterList {
            id: panelList
            objectName: "panelChapters"
            anchors.top: panelHeading.bottom
            anchors.topMargin: AppTheme.margin
            anchors.bottom: parent.bottom
            width: parent.width
            visible: page.chaptersReady
            // The main column lists the same chapters, in reading order, for the keyboard and
            // screen readers.
            forSightOnly: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            chapters: page.tabletLayout && page.chaptersReady ? chapterLookup.chapters : null
            markedIndex: page.highlightedIndex
            listenedCount: chapterLookup.listenedCount
            book: page.shownBook
            bookOpenable: false
            onChapterTap: index => page.playChapter(index, false)
        }
    }

    SnackBar {
        id: snackBar
        width: scroller.width
        anchors.bottom: parent.bottom
    }
}
