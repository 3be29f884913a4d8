// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import Quillora

// A horizontal row of full book cards from a book list model (role `book`), built as they scroll into
// view; one Tab stop, the arrow keys move along it.
RovingRow {
    id: row

    signal bookTapped(book tappedBook)

    implicitHeight: 200
    spacing: AppTheme.mediumGap
    leftMargin: AppTheme.margin
    rightMargin: AppTheme.margin
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: BookCard {
        required book

        focus: ListView.isCurrentItem
        focusPolicy: Qt.NoFocus
        onTapped: row.bookTapped(book)
    }
}
