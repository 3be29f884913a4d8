import QtQuick
import QtQuick.Shapes
import Quillora

// A book's cover in a box with rounded corners. Books without a cover address show the placeholder
// and make no request; while the image loads, or when it cannot be loaded or decoded, the
// placeholder stays. Images come through the engine's network access manager, which keeps a disk
// cache of covers by address.
Item {
    id: root

    property var book
    // The colour behind the cover; the rounded corners are cut out of the image with it.
    property color backdrop: AppTheme.pageBackground
    readonly property real radius: AppTheme.coverRadius
    readonly property bool loaded: image.status === Image.Ready

    Rectangle {
        objectName: "coverPlaceholder"
        anchors.fill: parent
        radius: root.radius
        color: AppTheme.raisedSurface
        visible: !root.loaded

        AppIcon {
            anchors.centerIn: parent
            icon: "headphones"
            size: 32
            color: AppTheme.mutedText
        }
    }

    Image {
        id: image
        objectName: "coverImage"
        anchors.fill: parent
        source: root.book ? CoverArt.urlFor(root.book) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        // Decode at the size shown, so long lists keep little image memory.
        sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio), Math.ceil(root.height * Screen.devicePixelRatio))
        visible: root.loaded
    }

    // Paints the backdrop over the image outside the rounded rectangle.
    Shape {
        anchors.fill: parent
        visible: root.loaded
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            fillColor: root.backdrop
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                readonly property real w: root.width
                readonly property real h: root.height
                readonly property real r: Math.min(root.radius, w / 2, h / 2)
                path: "M 0 0 H " + w + " V " + h + " H 0 Z "
                      + "M " + r + " 0 H " + (w - r) + " A " + r + " " + r + " 0 0 1 " + w + " " + r
                      + " V " + (h - r) + " A " + r + " " + r + " 0 0 1 " + (w - r) + " " + h
                      + " H " + r + " A " + r + " " + r + " 0 0 1 0 " + (h - r)
                      + " V " + r + " A " + r + " " + r + " 0 0 1 " + r + " 0 Z"
            }
        }
    }
}
