// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// The tile that stands for one book. The full variant is a narrow cover-first tile for horizontal
// rows; the compact variant is a wide card for vertical lists. `tapped` fires on a tap anywhere on
// it, and on Enter or Space while it has the focus; screen readers read its title and author. A
// right-click, the Menu key or Shift+F10 opens the book's context menu.
AbstractButton {
    id: root

    objectName: "bookCard"

    property book book
    property bool compact: false
    signal tapped

    readonly property real fullWidth: 140
    readonly property real compactCoverSize: 64

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: book.hasAuthor ? book.title + ", " + book.author : book.title
    Accessible.description: book.hasDuration ? book.durationText : ""

    onClicked: tapped()
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onPressed: event => contextMenu.takeKey(event)

    BookContextMenu {
        id: contextMenu
        book: root.book
    }

    // One of the two variants, whichever the card is.
    contentItem: Item {
        implicitWidth: root.compact ? 0 : root.fullWidth
        implicitHeight: childrenRect.height

        Repeater {
            model: root.compact ? 0 : 1
            delegate: fullCard
        }

        Repeater {
            model: root.compact ? 1 : 0
            delegate: compactCard
        }
    }

    background: Item {
        // The compact card's surface; the full card has none.
        Rectangle {
            x: root.compact ? AppTheme.margin : 0
            y: root.compact ? AppTheme.smallGap + 2 : 0
            width: parent.width - 2 * x
            height: parent.height - 2 * y
            radius: AppTheme.cardRadius
            color: root.compact ? AppTheme.surface : "transparent"

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: root.down ? AppTheme.pressOverlay : root.hovered ? AppTheme.hoverOverlay : "transparent"
            }

            FocusMark {
                target: root
                inset: -AppTheme.focusMarkWidth - 1
                radius: AppTheme.cardRadius + AppTheme.focusMarkWidth
            }
        }
    }

    Component {
        id: fullCard

        Column {
            objectName: "fullCard"
            width: root.fullWidth
            spacing: 0

            CoverImage {
                width: root.fullWidth
                height: root.fullWidth
                book: root.book

                BookProgressBar {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: AppTheme.gap
                    bookId: root.book.id
                }
            }

            Text {
                objectName: "cardTitle"
                topPadding: AppTheme.gap
                width: parent.width
                text: root.book.title
                color: AppTheme.mainText
                font.pixelSize: AppTheme.smallTextSize
                font.weight: Font.DemiBold
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }

            Text {
                objectName: "cardAuthor"
                topPadding: AppTheme.hairlineGap
                width: parent.width
                visible: root.book.hasAuthor
                text: root.book.author
                color: AppTheme.mutedText
                font.pixelSize: AppTheme.tinyTextSize
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: compactCard

        Item {
            objectName: "compactCard"
            width: root.width
            implicitHeight: 2 * (AppTheme.smallGap + 2) + 2 * AppTheme.mediumGap + Math.max(root.compactCoverSize,
                                                                                              texts.implicitHeight)

            CoverImage {
                id: cover
                x: AppTheme.margin + AppTheme.mediumGap
                anchors.verticalCenter: parent.verticalCenter
                width: root.compactCoverSize
                height: root.compactCoverSize
                book: root.book
                backdrop: AppTheme.surface
            }

            Column {
                id: texts
                anchors.left: cover.right
                anchors.leftMargin: AppTheme.mediumGap
                anchors.right: chevron.left
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    objectName: "cardTitle"
                    width: parent.width
                    text: root.book.title
                    color: AppTheme.mainText
                    font.pixelSize: AppTheme.bodyTextSize
                    font.weight: Font.DemiBold
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "cardAuthor"
                    topPadding: AppTheme.smallGap
                    width: parent.width
                    visible: root.book.hasAuthor
                    text: root.book.author
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.smallTextSize
                    wrapMode: Text.Wrap
                }

                Text {
                    objectName: "cardDuration"
                    topPadding: AppTheme.smallGap
                    width: parent.width
                    visible: root.book.hasDuration
                    text: root.book.durationText
                    color: AppTheme.mutedText
                    font.pixelSize: AppTheme.captionSize
                    wrapMode: Text.Wrap
                }

                BookProgressBar {
                    width: parent.width
                    bookId: root.book.id
                }
            }

            AppIcon {
                id: chevron
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.margin + AppTheme.mediumGap
                anchors.verticalCenter: parent.verticalCenter
                icon: "chevron_right"
                color: AppTheme.mutedText
            }
        }
    }
}
