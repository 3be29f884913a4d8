// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma Singleton

import QtQuick
import Quillora

// Where the screens ask to go. The window's page stack follows these requests, so no screen needs to
// know the window or call into it.
QtObject {
    signal bookRequested(book target)
    signal playerRequested
    signal favoritesRequested
    signal bookmarksRequested
    signal backRequested
    signal searchRequested
    signal searchFieldRequested

    // The book's detail screen, above the current one.
    function openBook(target: book) {
        bookRequested(target)
    }

    // The full player, above the current screen; it shows the book being played.
    function openPlayer() {
        playerRequested()
    }

    // The list of every favourite.
    function openFavorites() {
        favoritesRequested()
    }

    // The list of every bookmark.
    function openBookmarks() {
        bookmarksRequested()
    }

    // The search field of the explore screen, focused, whatever screen shows now.
    function openSearch() {
        searchRequested()
    }

    // Asked by the shell once the explore screen shows: its search field takes the focus.
    function focusSearchField() {
        searchFieldRequested()
    }

    // Back to the screen the current one was opened from.
    function back() {
        backRequested()
    }
}
