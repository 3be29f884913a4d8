import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Quillora

// The tile that stands for one book. The full variant is a narrow cover-first tile for horizontal
// rows; the compact variant is a wide card for vertical lists. `tapped` fires on a tap anywhere on it.
Item {
    id: root

    property var book
    property bool compact: false
    signal tapped

    implicitWidth: variant.implicitWidth
    implicitHeight: variant.implicitHeight

    Loader {
        id: variant
        width: root.width
        height: root.height
        sourceComponent: root.compact ? compactCard : fullCard
    }

    Component {
        id: fullCard

        Item {
            objectName: "fullCard"
            implicitWidth: 140
            implicitHeight: fullColumn.implicitHeight

            Column {
                id: fullColumn
                width: 140

                CoverImage {
                    width: 140
                    height: 140
                    book: root.book

                    BookProgressBar {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        bookId: root.book ? root.book.id : ""
                    }
                }

                Item {
                    width: 1
                    height: 8
                }

                Text {
                    objectName: "cardTitle"
                    width: parent.width
                    text: root.book ? root.book.title : ""
                    color: AppTheme.mainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }

                Item {
                    width: 1
                    height: 2
                    visible: author.visible
                }

                Text {
                    id: author
                    objectName: "cardAuthor"
                    width: parent.width
                    visible: !!root.book && root.book.hasAuthor
                    text: root.book ? root.book.author : ""
                    color: AppTheme.mutedText
                    font.pixelSize: 11
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.tapped()
            }
        }
    }

    Component {
        id: compactCard

        Item {
            objectName: "compactCard"
            implicitWidth: 16 + button.implicitWidth + 16
            implicitHeight: 6 + button.implicitHeight + 6

            AbstractButton {
                id: button
                x: 16
                y: 6
                width: parent.width - 32
                padding: 12
                onClicked: root.tapped()

                background: Rectangle {
                    radius: AppTheme.cardRadius
                    color: AppTheme.surface

                    Ripple {
                        width: parent.width
                        height: parent.height
                        clip: visible
                        clipRadius: AppTheme.cardRadius
                        pressed: button.pressed
                        anchor: button
                        active: button.down || button.visualFocus || button.hovered
                        color: button.Material.rippleColor
                    }
                }

                contentItem: Row {
                    spacing: 0

                    CoverImage {
                        width: 64
                        height: 64
                        anchors.verticalCenter: parent.verticalCenter
                        book: root.book
                        backdrop: AppTheme.surface
                    }

                    Item {
                        width: 12
                        height: 1
                    }

                    Column {
                        id: texts
                        width: button.availableWidth - 64 - 12 - chevron.width
                        anchors.verticalCenter: parent.verticalCenter

                        Text {
                            objectName: "cardTitle"
                            width: parent.width
                            text: root.book ? root.book.title : ""
                            color: AppTheme.mainText
                            font.pixelSize: AppTheme.bodyTextSize
                            font.weight: Font.DemiBold
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                        }

                        Item {
                            width: 1
                            height: 4
                            visible: compactAuthor.visible
                        }

                        Text {
                            id: compactAuthor
                            objectName: "cardAuthor"
                            width: parent.width
                            visible: !!root.book && root.book.hasAuthor
                            text: root.book ? root.book.author : ""
                            color: AppTheme.mutedText
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }

                        Item {
                            width: 1
                            height: 4
                            visible: duration.visible
                        }

                        Text {
                            id: duration
                            objectName: "cardDuration"
                            width: parent.width
                            visible: !!root.book && root.book.hasDuration
                            text: root.book ? root.book.durationText : ""
                            color: AppTheme.mutedText
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }

                        BookProgressBar {
                            width: parent.width
                            bookId: root.book ? root.book.id : ""
                        }
                    }

                    AppIcon {
                        id: chevron
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "chevron_right"
                        color: AppTheme.mutedText
                    }
                }
            }
        }
    }
}
