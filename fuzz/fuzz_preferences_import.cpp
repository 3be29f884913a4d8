// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A preferences file of an older version, whose records move into the database on first start.
// The input is the file; its records must keep every downloaded chapter's file inside the download
// root unless it names an absolute path, and list each book once.

#include "fuzz_support.h"
#include "services/download_service.h"
#include "services/preferences.h"
#include "services/preferences_import.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

namespace {
const QString root = QStringLiteral("/home/ana/.local/share/Quillora/documents/downloads");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // QSettings (Qt 6.4) reads an "@Variant(…)" value as QDataStream data and allocates whatever
    // length it claims, so a damaged one can ask for gigabytes before any of our code runs. The app
    // never writes such values; inputs that spell one out are left to that known weakness.
    if (QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)).contains("Variant("))
        return 0;
    // QSettings keeps the files it read and reads one again only when its modification time or
    // size changed: each input gets a time of its own.
    static const QString path = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("preferences.ini"));
    static qint64 count = 0;
    {
        QFile file(path);
        fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file can be written");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
        fuzz::require(file.setFileTime(QDateTime::fromMSecsSinceEpoch(++count * 1000),
                                       QFileDevice::FileModificationTime),
                      "the file's time can be set");
    }
    {
        const Preferences preferences(path);
        const QStringList keys = preferences_import::recordKeys(preferences);
        const LegacyRecords records = preferences_import::read(preferences, root);
        // The import runs only when some key holds records.
        fuzz::require(!keys.isEmpty() || records.isEmpty(), "every record read comes from a record key");
        QSet<QString> books;
        for (const StoredDownloadedBook& book : records.downloads.books) {
            fuzz::require(!books.contains(book.id), "each book is listed once");
            books.insert(book.id);
            fuzz::require(book.folder.isEmpty() ||
                              (book.folder == book.id && DownloadService::isSafePathName(book.id)),
                          "a book's folder is its id, when that can name one");
        }
        for (const StoredChapterFile& chapter : records.downloads.chapters) {
            if (QDir::isAbsolutePath(chapter.file))
                continue;
            const QString full = QDir::cleanPath(root + QLatin1Char('/') + chapter.file);
            fuzz::require(full.startsWith(root + QLatin1Char('/')),
                          "a relative chapter file lies in the root");
        }
        if (records.scan)
            for (const ScannedBookRow& row : *records.scan) {
                const QByteArray utf8 = row.data.toUtf8();
                fuzz::require(
                    fuzz::json(reinterpret_cast<const uint8_t*>(utf8.constData()), size_t(utf8.size()))
                        .has_value(),
                    "a scanned book's row is JSON");
            }
    }
    return 0;
}
