// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillora

// A horizontal row of full book cards from a book list model (role `book`), built as they scroll into
// view; one Tab stop, the arrow keys move along it, and the mouse wheel and the scroll bar move it.
RovingRow {
    id: row

    signal bookTapped(book tappedBook)

    implicitHeight: 200
    spacing: AppTheme.mediumGap
    leftMargin: AppTheme.margin
    rightMargin: AppTheme.margin
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.horizontal: ScrollBar {
        Accessible.name: row.Accessible.name
    }

    HorizontalWheel {
        view: row
    }

    delegate: BookCard {
        required book

        focus: ListView.isCurrentItem
        focusPolicy: Qt.NoFocus
        onTapped: row.bookTapped(book)
    }
}
