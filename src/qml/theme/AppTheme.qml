// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma Singleton

import QtQuick

// The app's one theme: a dark palette and the few component settings every screen shares.
// Screens take their colours from here by role name, never as literals.
QtObject {
    // Palette
    readonly property color accent: "#7C4DFF"
    readonly property color accentLight: "#B388FF"
    readonly property color pageBackground: "#0D0D12"
    readonly property color surface: "#1A1A24"
    readonly property color raisedSurface: "#252532"
    readonly property color mainText: "#F5F5F7"
    readonly property color mutedText: "#9E9EA8"
    readonly property color error: "#CF6679"
    readonly property color destructive: "#F44336"
    // The accent for text and outlines on dark backgrounds: the fill accent is too dark for text
    // (4.0:1 on the page, 3.6:1 on a surface); this one reads at 4.5:1 or better on every surface.
    readonly property color accentText: "#9E7BFF"
    readonly property color schemeBackground: "#121212"

    // Colours on top of the scheme's colours
    readonly property color textOnAccent: "#FFFFFF"
    readonly property color textOnSchemeBackground: "#FFFFFF"
    readonly property color textOnAccentLight: "#000000"
    readonly property color textOnError: "#000000"
    readonly property color textOnDestructive: "#FFFFFF"

    // Derived roles
    readonly property color navigationIndicator: Qt.rgba(accent.r, accent.g, accent.b, 0.2)
    readonly property color selectedChip: Qt.rgba(accent.r, accent.g, accent.b, 0.3)
    readonly property color divider: Qt.rgba(mainText.r, mainText.g, mainText.b, 0.12)
    readonly property color chipOutline: Qt.rgba(mutedText.r, mutedText.g, mutedText.b, 0.5)
    readonly property color disabledText: Qt.rgba(mainText.r, mainText.g, mainText.b, 0.38)
    readonly property color disabledFill: Qt.rgba(mainText.r, mainText.g, mainText.b, 0.12)
    readonly property color pressedAccent: Qt.darker(accent, 1.2)
    // Hover and press highlights over a control, and the keyboard focus mark around it.
    readonly property color hoverOverlay: Qt.rgba(mainText.r, mainText.g, mainText.b, 0.08)
    readonly property color pressOverlay: Qt.rgba(mainText.r, mainText.g, mainText.b, 0.16)
    readonly property color focusMark: accentText

    // Component settings
    readonly property real cardRadius: 16
    readonly property real coverRadius: 12
    readonly property real smallCoverRadius: 8
    readonly property real textFieldRadius: 12
    readonly property real focusMarkWidth: 2

    // Type scale
    readonly property int tinyTextSize: 11
    readonly property int captionSize: 12
    readonly property int navigationLabelSize: 12
    readonly property int smallTextSize: 13
    readonly property int bodyTextSize: 14
    readonly property int buttonTextSize: 15
    readonly property int itemTitleSize: 16
    readonly property int titleSize: 18
    readonly property int sectionTitleSize: 20
    readonly property int toolbarTitleSize: 22
    readonly property int headlineSize: 24

    // Spacing scale
    readonly property real hairlineGap: 2
    readonly property real smallGap: 4
    readonly property real gap: 8
    readonly property real mediumGap: 12
    readonly property real margin: 16
    readonly property real pageMargin: 20
    readonly property real largeGap: 24
    readonly property real sectionGap: 32

    // How long the pointer rests on a control before its tooltip shows.
    readonly property int toolTipDelay: 600

    // Fixed heights
    readonly property real toolbarHeight: 64
    readonly property real miniPlayerHeight: 48 + 2 * gap + 1

    // The shortest window side from which the wide layout is used.
    readonly property real tabletBreakpoint: 600
    // The narrowest window whose side rail shows each label beside its icon.
    readonly property real extendedRailBreakpoint: 1000

    // Address of one of the bundled icons, by file name without extension.
    function icon(name: string): string {
        return "qrc:/Quillora/qml/icons/" + name + ".svg"
    }
}
