// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/download_state.h"

#include <algorithm>

DownloadState DownloadState::copyWith(const Changes& changes) const
{
    DownloadState copy = *this;
    if (changes.downloadingIds)
        copy.downloadingIds = *changes.downloadingIds;
    if (changes.downloadedBooks)
        copy.downloadedBooks = *changes.downloadedBooks;
    if (changes.incompleteIds)
        copy.incompleteIds = *changes.incompleteIds;
    if (changes.localBooks)
        copy.localBooks = *changes.localBooks;
    if (changes.totalSize)
        copy.totalSize = *changes.totalSize;
    if (changes.isScanning)
        copy.isScanning = *changes.isScanning;
    if (changes.clearScanError)
        copy.scanError.reset();
    else if (changes.scanError)
        copy.scanError = changes.scanError;
    if (changes.progress)
        copy.progress = *changes.progress;
    return copy;
}

bool DownloadState::isDownloaded(const QString& bookId) const
{
    return !incompleteIds.contains(bookId) &&
           std::any_of(downloadedBooks.begin(), downloadedBooks.end(),
                       [&](const AudiobookPtr& book) { return book->id == bookId; });
}

bool DownloadState::isInterrupted(const QString& bookId) const
{
    return incompleteIds.contains(bookId) && !isDownloading(bookId);
}

int DownloadState::chaptersDone(const QString& bookId) const
{
    return progress.value(bookId).done;
}

int DownloadState::chaptersTotal(const QString& bookId) const
{
    return progress.value(bookId).total;
}
