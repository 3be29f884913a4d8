// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/preferences_import.h"

#include "records/json_fields.h"
#include "services/download_service.h"
#include "services/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString progressPrefix = QStringLiteral("progress_");
const QString chapterPrefix = QStringLiteral("dl_");
const QString bookPrefix = QStringLiteral("book_");
const QString downloadedBooksKey = QStringLiteral("downloaded_books");
const QString scanKey = QStringLiteral("scanned_local_books");

// "dl_" + book id + "_" + chapter id is ambiguous when ids hold "_". The file lies in the book's own
// folder, named by its id, which settles it; otherwise the longest listed book id that fits, else
// the text up to the first "_".
QPair<QString, QString> splitChapterKey(const QString& key, const QString& path, const QStringList& books)
{
    const QString rest = key.mid(chapterPrefix.size());
    const QString folder = QFileInfo(path).dir().dirName();
    if (!folder.isEmpty() && rest.startsWith(folder + QLatin1Char('_')))
        return {folder, rest.mid(folder.size() + 1)};
    QString best;
    for (const QString& id : books) {
        if (id.size() > best.size() && rest.startsWith(id + QLatin1Char('_')))
            best = id;
    }
    if (best.isEmpty())
        best = rest.left(std::max<qsizetype>(0, rest.indexOf(QLatin1Char('_'))));
    return {best, rest.mid(best.size() + 1)};
}

QString storedFile(const QString& path, const QString& downloadRoot)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.startsWith(downloadRoot + QLatin1Char('/')))
        return clean.mid(downloadRoot.size() + 1);
    return path;
}

// The scan result as rows; none when the text is damaged (a new scan replaces it).
std::optional<QList<ScannedBookRow>> scanRows(const QString& text)
{
    try {
        json_fields::parseObject(text); // refuses text nested too deeply
        const QByteArray utf8 = text.toUtf8();
        const auto stored = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size());
        const auto books = stored.value("books", nlohmann::ordered_json::array());
        const auto chapters = stored.value("chapters", nlohmann::ordered_json::object());
        if (!books.is_array() || !chapters.is_object())
            return std::nullopt;
        QList<ScannedBookRow> rows;
        for (const auto& book : books) {
            const std::string id = book.at("id").get<std::string>();
            const auto list = chapters.value(id, nlohmann::ordered_json::array());
            rows.append(
                {json_fields::toQString(id), json_fields::compactText(book), json_fields::compactText(list)});
        }
        return rows;
    } catch (const std::exception&) { // Failure included
        return std::nullopt;
    }
}

} // namespace

namespace preferences_import {

QStringList recordKeys(const Preferences& preferences)
{
    QStringList keys;
    for (const QString& key : preferences.keys()) {
        if (key.startsWith(progressPrefix) || key.startsWith(chapterPrefix) || key.startsWith(bookPrefix) ||
            key == downloadedBooksKey || key == scanKey)
            keys.append(key);
    }
    return keys;
}

LegacyRecords read(const Preferences& preferences, const QString& downloadRoot)
{
    LegacyRecords records;
    const QString root = QDir::cleanPath(downloadRoot);
    const QStringList listed = preferences.getStringList(downloadedBooksKey).value_or(QStringList());
    QSet<QString> seen;
    for (const QString& id : listed) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // Books downloaded so far live in a folder named by their id; an id that cannot name one had
        // none.
        records.downloads.books.append({id, preferences.getString(bookPrefix + id),
                                        preferences.getString(QStringLiteral("book_meta_") + id),
                                        preferences.getString(QStringLiteral("book_chapters_") + id),
                                        DownloadService::isSafePathName(id) ? id : QString()});
    }
    for (const QString& key : preferences.keys()) {
        // A key can be there without a value ("@Invalid()" in the file): it holds no record.
        const std::optional<QString> value = preferences.getString(key);
        if (!value)
            continue;
        if (key.startsWith(progressPrefix)) {
            records.progress.append({key.mid(progressPrefix.size()), *value});
        } else if (key.startsWith(chapterPrefix)) {
            // Chapter files were kept by their absolute path; any other text names no file the app
            // can find, and read below the download root it could name one outside it.
            if (!QDir::isAbsolutePath(*value))
                continue;
            const auto [bookId, chapterId] = splitChapterKey(key, *value, listed);
            records.downloads.chapters.append({bookId, chapterId, storedFile(*value, root)});
        }
    }
    if (const std::optional<QString> scan = preferences.getString(scanKey))
        records.scan = scanRows(*scan);
    return records;
}

QCoro::Task<> run(Preferences& preferences, RecordStore& records, QString downloadRoot)
{
    const QStringList keys = recordKeys(preferences);
    if (keys.isEmpty())
        co_return;
    LegacyRecords legacy = read(preferences, downloadRoot);
    co_await records.importLegacy(std::move(legacy));
    preferences.remove(keys);
}

} // namespace preferences_import
