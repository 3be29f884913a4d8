import QtQuick
import Quillora

// "En curso": the books started and not finished, the most recently played first.
Column {
    id: root
    objectName: "inProgressSection"

    signal bookTapped(var book)

    SectionHeader {
        objectName: "inProgressHeader"
        width: parent.width
        title: "En curso"
    }

    BookRow {
        objectName: "inProgressRow"
        width: parent.width
        model: Listening.inProgress
        onBookTapped: book => root.bookTapped(book)
    }
}
