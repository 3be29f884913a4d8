// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// A horizontal row of full book cards from a book list model (role `book`), built as they scroll into
// view. A card that takes the keyboard focus is scrolled into view; the mouse wheel and the scroll bar
// move the row.
ListView {
    id: row

    signal bookTapped(book tappedBook)

    implicitHeight: 200
    orientation: ListView.Horizontal
    spacing: AppTheme.mediumGap
    leftMargin: AppTheme.margin
    rightMargin: AppTheme.margin
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: false
    ScrollBar.horizontal: ScrollBar {}

    HorizontalWheel {
        view: row
    }

    delegate: BookCard {
        required book
        required property int index

        onTapped: row.bookTapped(book)
        onActiveFocusChanged: {
            if (activeFocus)
                row.positionViewAtIndex(index, ListView.Contain)
        }
    }
}
