// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import Quillora

// A titled row of book cards, built only while `shown` (by default, while `books` has any), so a
// page's first frame holds only what is on screen. `name` prefixes the object names of the section
// ("…Section"), its header ("…Header") and its row ("…Row").
Column {
    id: bookSection

    required property string name
    required property string title
    // A book list model (role `book`) with a `count`.
    required property var books
    property bool shown: books.count > 0
    // Offers "Ver todo" at the header's end.
    property bool hasAction: false
    signal actionTriggered
    signal bookTapped(book tappedBook)

    objectName: name + "Section"
    visible: shown

    Repeater {
        model: bookSection.shown ? 1 : 0

        Column {
            width: bookSection.width

            SectionHeader {
                objectName: bookSection.name + "Header"
                width: parent.width
                title: bookSection.title
                hasAction: bookSection.hasAction
                onActionTriggered: bookSection.actionTriggered()
            }

            BookRow {
                objectName: bookSection.name + "Row"
                width: parent.width
                model: bookSection.books
                Accessible.name: bookSection.title
                onBookTapped: tappedBook => bookSection.bookTapped(tappedBook)
            }
        }
    }
}
