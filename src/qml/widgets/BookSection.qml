pragma ComponentBehavior: Bound

import QtQuick
import Quillora

// A titled row of book cards, built only while `shown` (by default, while `books` has any), so a
// page's first frame holds only what is on screen. `name` prefixes the object names of the section
// ("…Section"), its header ("…Header") and its row ("…Row").
Column {
    id: section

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
        model: section.shown ? 1 : 0

        Column {
            width: section.width

            SectionHeader {
                objectName: section.name + "Header"
                width: parent.width
                title: section.title
                hasAction: section.hasAction
                onActionTriggered: section.actionTriggered()
            }

            BookRow {
                objectName: section.name + "Row"
                width: parent.width
                model: section.books
                onBookTapped: tappedBook => section.bookTapped(tappedBook)
            }
        }
    }
}
