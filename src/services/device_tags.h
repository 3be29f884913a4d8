// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/local_library_service.h"
#include "services/record_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

// Device books from what their audio files say: the files' tags, read with TagLib, their embedded
// pictures and the cover images beside them. Everything here reads the disk: it runs off the UI thread.
namespace device_tags {

// Sends TagLib's own complaints about damaged files to the scan's log, never to the console.
void routeTagLibMessages();

// Reads the file's album, album artist, artist and title, and keeps its embedded picture (the front
// cover when it has several) as a file in `coversDir` named by its contents, so the chapters of a book
// share one. A file TagLib cannot read gives a row without values: it is not read again until it
// changes.
StoredDeviceFile readFile(const QString& path, qint64 size, qint64 modified, const QString& coversDir);

// A "cover" or "folder" image (.jpg, .jpeg or .png, in any case) in the folder; none when it has none.
std::optional<QString> folderImage(const QString& folder);

// The book with its files' tags: the album most of its files name as title, the album artist most
// name (or else the artist) as author, each file's title as its chapter's, and the first embedded
// picture in chapter order, or else an image beside the files, as cover. What the tags leave out
// keeps the book's own value.
LocalLibraryService::DeviceBook applyTags(const LocalLibraryService::DeviceBook& book,
                                          const QHash<QString, StoredDeviceFile>& files,
                                          const QString& folder, const QString& coversDir);

// A scan's books whose tags were applied afresh, and what changed in the rows kept per file.
struct TaggedScan {
    QList<LocalLibraryService::FolderBook> books; // in the order given
    QList<StoredDeviceFile> read;                 // files read afresh
    QStringList gone;                             // files known before that no book holds now
};

// Reads the files of `folders` that `known` does not hold with their present size and modification
// time, or whose picture has left `coversDir`, and applies every file's tags to the books that need
// it: those whose stored row waits for its tags, holds a file read afresh or gone, or shows another
// image beside its files than the folder now holds. Ends with a Cancelled failure once `stop` is set.
TaggedScan tagBooks(const QList<LocalLibraryService::ScannedFolder>& folders,
                    QHash<QString, StoredDeviceFile> known, const QString& coversDir,
                    const std::atomic<bool>& stop);

// The book with the tags of its files, each read afresh, and the image beside them in `folder` as
// the cover when they carry none. Ends with a Cancelled failure once `stop` is set.
LocalLibraryService::DeviceBook tagBook(const LocalLibraryService::DeviceBook& book, const QString& folder,
                                        const QString& coversDir, const std::atomic<bool>& stop);

} // namespace device_tags
