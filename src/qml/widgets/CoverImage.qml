// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Shapes
import Quillora

// A book's cover in its box, cropped to fill it (or fitted, with `fillMode`), with rounded corners.
// A book without a cover address shows the headphones placeholder and makes no request; so does a
// cover that cannot be loaded or decoded, unless `placeholderOnFailure` is off, and a cover being
// loaded, unless `placeholderWhileLoading` is off. Images come through the engine's network access
// manager, which keeps a disk cache of covers by address.
Item {
    id: root

    property book book
    property real radius: AppTheme.coverRadius
    // The colour around the box; the rounded corners are cut out of the image with it.
    property color backdrop: AppTheme.pageBackground
    property int iconSize: 32
    property int fillMode: Image.PreserveAspectCrop
    property bool placeholderWhileLoading: true
    property bool placeholderOnFailure: true

    readonly property string source: CoverArt.urlFor(book)
    readonly property bool loaded: image.status === Image.Ready
    readonly property bool failed: image.status === Image.Error
    // The size of the decoded picture.
    readonly property size pictureSize: image.implicitWidth > 0 ? Qt.size(image.implicitWidth, image.implicitHeight)
                                                                : Qt.size(0, 0)

    Rectangle {
        objectName: "coverPlaceholder"
        anchors.fill: parent
        radius: root.radius
        color: AppTheme.raisedSurface
        visible: root.source.length === 0 || (root.failed && root.placeholderOnFailure)
                 || (!root.loaded && !root.failed && root.placeholderWhileLoading)

        AppIcon {
            anchors.centerIn: parent
            icon: "headphones"
            size: root.iconSize
            color: AppTheme.mutedText
        }
    }

    Image {
        id: image
        objectName: "coverImage"
        anchors.fill: parent
        source: root.source
        fillMode: root.fillMode
        asynchronous: true
        // Decode at the size shown, so long lists keep little image memory.
        sourceSize.width: Math.ceil(root.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(root.height * Screen.devicePixelRatio)
        visible: root.loaded
    }

    // Paints the backdrop over the image outside the rounded rectangle.
    Shape {
        anchors.fill: parent
        visible: root.loaded && root.radius > 0
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            fillColor: root.backdrop
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                readonly property real w: root.width
                readonly property real h: root.height
                readonly property real r: Math.min(root.radius, w / 2, h / 2)
                path: "M 0 0 H " + w + " V " + h + " H 0 Z " + "M " + r + " 0 H " + (w - r) + " A " + r + " " + r
                      + " 0 0 1 " + w + " " + r + " V " + (h - r) + " A " + r + " " + r + " 0 0 1 " + (w - r) + " "
                      + h + " H " + r + " A " + r + " " + r + " 0 0 1 0 " + (h - r) + " V " + r + " A " + r + " "
                      + r + " 0 0 1 " + r + " 0 Z"
            }
        }
    }
}
