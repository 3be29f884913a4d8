// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/bookmarks.h"

#include "app/app_root.h"
#include "app/book_lookups.h"
#include "app/format.h"
#include "app/notices.h"
#include "app/player.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/background.h"
#include "services/download_service.h"
#include "services/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

QString bookmarksText(const QList<StoredBookmark>& marks)
{
    QString text;
    for (const StoredBookmark& mark : marks) {
        QStringList parts{mark.chapterTitle, formatClock(mark.positionMs - mark.chapterStartMs)};
        // A note is one line of the file whatever it holds.
        const QString note = mark.note.simplified();
        if (!note.isEmpty())
            parts.append(note);
        text += parts.join(QStringLiteral(" · ")) + QLatin1Char('\n');
    }
    return text;
}

namespace {

// Earlier in the book first; two marks at the same place in the order they were made.
bool byPlace(const BookmarkEntry& a, const BookmarkEntry& b)
{
    const StoredBookmark& x = a.stored;
    const StoredBookmark& y = b.stored;
    return std::tie(x.chapterIndex, x.positionMs, x.id) < std::tie(y.chapterIndex, y.positionMs, y.id);
}

QList<BookmarkEntry> ofBook(const QList<BookmarkEntry>& entries, const QString& bookId)
{
    QList<BookmarkEntry> marks;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(marks),
                 [&bookId](const BookmarkEntry& entry) { return entry.stored.bookId == bookId; });
    std::sort(marks.begin(), marks.end(), byPlace);
    return marks;
}

// The index in `chapters` of the bookmark's chapter: the one with its id (at its old index if that
// one has it), else its old index kept within the list.
int chapterOf(const ChapterList& chapters, const StoredBookmark& mark)
{
    const qint64 last = chapters.size() - 1;
    const qint64 old = std::clamp<qint64>(mark.chapterIndex, 0, std::max<qint64>(last, 0));
    if (!chapters.isEmpty() && chapters.at(old).id == mark.chapterId)
        return int(old);
    const auto same = std::find_if(chapters.begin(), chapters.end(),
                                   [&mark](const Chapter& chapter) { return chapter.id == mark.chapterId; });
    return same != chapters.end() ? int(same - chapters.begin()) : int(old);
}

} // namespace

Bookmarks::Bookmarks(RecordStore& records, AudioPlayerService& playback, Player& player, BookLookups& lookups,
                     DownloadService& downloads, Notices& notices, QString exportFolder, QObject* parent)
    : QObject(parent)
    , m_records(records)
    , m_playback(playback)
    , m_player(player)
    , m_lookups(lookups)
    , m_downloads(downloads)
    , m_notices(notices)
    , m_exportFolder(std::move(exportFolder))
{
    connect(&m_playback, &AudioPlayerService::currentBookChanged, this, &Bookmarks::rebuild);
}

Bookmarks* Bookmarks::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).bookmarks();
}

QCoro::Task<> Bookmarks::load()
{
    QList<StoredBookmark> stored;
    try {
        stored = co_await unlessDestroyed(m_lifetime, m_records.bookmarks());
    } catch (const Failure& failure) {
        if (failure.kind() != Failure::Kind::Cancelled)
            qCWarning(lcPlayback).noquote() << "could not read the bookmarks:" << failure.detail();
        co_return;
    }
    QList<BookmarkEntry> read;
    for (const StoredBookmark& mark : stored) {
        try {
            read.append({mark, Audiobook::fromJsonText(mark.data)});
        } catch (const Failure& failure) {
            qCWarning(lcPlayback).noquote() << "skipping the bookmark" << mark.id << failure.detail();
        }
    }
    // Bookmarks made since the start were stored after the ones read.
    for (const BookmarkEntry& entry : std::as_const(m_entries))
        if (std::none_of(read.begin(), read.end(),
                         [&entry](const BookmarkEntry& old) { return old.stored.id == entry.stored.id; }))
            read.append(entry);
    m_entries = read;
    rebuild();
}

QCoro::Task<> Bookmarks::addToCurrent(int chapterIndex, qint64 positionMs, QString note)
{
    const AudiobookPtr book = m_playback.currentBook();
    if (!book || chapterIndex < 0 || chapterIndex >= m_playback.chapters().size())
        throw Failure(Failure::Kind::NotFound, QStringLiteral("No hay ningún capítulo que marcar."));
    // Kept as a place in the book's files, which stays when a file's inner chapters are read anew;
    // the title is the chapter's as shown, and its time is counted from the chapter's start.
    const auto [file, filePosition] =
        m_playback.filePlace(chapterIndex, std::chrono::milliseconds(std::max<qint64>(positionMs, 0)));
    if (file < 0 || file >= m_playback.files().size())
        throw Failure(Failure::Kind::NotFound, QStringLiteral("No hay ningún capítulo que marcar."));
    const auto inMs = [](AudioPlayerService::Position at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(at).count();
    };
    StoredBookmark mark{0,
                        book->id,
                        book->toJsonText(),
                        file,
                        m_playback.files().at(file).id,
                        m_playback.chapters().at(chapterIndex).title,
                        inMs(filePosition),
                        note.trimmed(),
                        QDateTime::currentMSecsSinceEpoch(),
                        inMs(m_playback.filePlace(chapterIndex, {}).second)};
    mark.id = co_await unlessDestroyed(m_lifetime, m_records.addBookmark(mark));
    m_entries.append({mark, book});
    rebuild();
}

QCoro::Task<> Bookmarks::goTo(qint64 id)
{
    const BookmarkEntry* found = find(id);
    if (!found)
        throw Failure(Failure::Kind::NotFound, QStringLiteral("El marcador ya no existe."));
    // A copy: the list may change while the book loads.
    const BookmarkEntry mark = *found;
    const auto position = std::chrono::milliseconds(mark.stored.positionMs);
    if (m_playback.currentBook() && m_playback.currentBook()->id == mark.stored.bookId) {
        const int file = chapterOf(m_playback.files(), mark.stored);
        const bool playing = m_playback.playing();
        co_await m_playback.loadFilePlace(file, position);
        if (playing && !m_playback.playing())
            co_await m_playback.play();
        co_return;
    }
    const ChapterList listed = co_await unlessDestroyed(m_lifetime, m_lookups.waitForChapters(mark.book));
    const ChapterList chapters =
        co_await unlessDestroyed(m_lifetime, m_downloads.applyLocalPaths(mark.book->id, listed));
    if (chapters.isEmpty())
        throw Failure(Failure::Kind::NotFound, QStringLiteral("El libro del marcador no tiene capítulos."));
    co_await m_player.playBook(mark.book, chapters, chapterOf(chapters, mark.stored), position);
}

QCoro::Task<> Bookmarks::exportBook(QString bookId, QString path)
{
    QList<StoredBookmark> marks;
    for (const BookmarkEntry& entry : ofBook(m_entries, bookId))
        marks.append(entry.stored);
    const QString text = bookmarksText(marks);
    // Named before it is awaited: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    std::function<void()> write = [path, text] {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
            throw Failure(Failure::Kind::FileSystem,
                          QStringLiteral("No se pudieron exportar los marcadores."),
                          path + QStringLiteral(": ") + file.errorString());
    };
    co_await inBackground<void>(std::move(write));
}

void Bookmarks::add(int chapterIndex, double positionMs, const QString& note)
{
    reportFailures(addToCurrent(chapterIndex, qint64(positionMs), note), m_notices,
                   [this, chapterIndex, positionMs, note] { add(chapterIndex, positionMs, note); });
}

void Bookmarks::setNote(int id, const QString& note)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const BookmarkEntry& entry) { return entry.stored.id == id; });
    if (it == m_entries.end())
        return;
    it->stored.note = note.trimmed();
    rebuild();
    reportFailures(m_records.setBookmarkNote(id, it->stored.note), m_notices,
                   [this, id, note] { setNote(id, note); });
}

void Bookmarks::remove(int id)
{
    const auto removed =
        m_entries.removeIf([id](const BookmarkEntry& entry) { return entry.stored.id == id; });
    if (removed == 0)
        return;
    rebuild();
    deleteStored(id);
}

void Bookmarks::deleteStored(qint64 id)
{
    reportFailures(m_records.deleteBookmark(id), m_notices, [this, id] { deleteStored(id); });
}

void Bookmarks::open(int id)
{
    reportFailures(goToAndTell(id), m_notices, [this, id] { open(id); });
}

QCoro::Task<> Bookmarks::goToAndTell(qint64 id)
{
    QPointer<Bookmarks> self(this);
    co_await goTo(id);
    if (self)
        emit opened();
}

void Bookmarks::exportTo(const QString& bookId, const QUrl& file)
{
    const QString path = file.toLocalFile();
    if (path.isEmpty()) {
        m_notices.report(Failure(Failure::Kind::FileSystem,
                                 QStringLiteral("No se pudieron exportar los marcadores."),
                                 QStringLiteral("not a local file: ") + file.toString()));
        return;
    }
    reportFailures(exportAndTell(bookId, path), m_notices, [this, bookId, file] { exportTo(bookId, file); });
}

QCoro::Task<> Bookmarks::exportAndTell(QString bookId, QString path)
{
    QPointer<Bookmarks> self(this);
    co_await exportBook(bookId, path);
    if (self)
        emit exported(QFileInfo(path).fileName());
}

QUrl Bookmarks::exportSuggestion(const QString& bookId) const
{
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&bookId](const BookmarkEntry& e) { return e.stored.bookId == bookId; });
    QString name = QStringLiteral("Marcadores");
    if (entry != m_entries.end()) {
        // Characters no file system takes in a name.
        static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
        name += QStringLiteral(" - ") +
                QString(entry->book->title).replace(unsafe, QStringLiteral(" ")).simplified();
    }
    if (!QDir().mkpath(m_exportFolder))
        qCWarning(lcPlayback).noquote() << "could not make the export folder" << m_exportFolder;
    return QUrl::fromLocalFile(QDir(m_exportFolder).filePath(name + QStringLiteral(".txt")));
}

const BookmarkEntry* Bookmarks::find(qint64 id) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const BookmarkEntry& entry) { return entry.stored.id == id; });
    return it != m_entries.end() ? &*it : nullptr;
}

void Bookmarks::rebuild()
{
    const AudiobookPtr& book = m_playback.currentBook();
    m_current.setEntries(book ? ofBook(m_entries, book->id) : QList<BookmarkEntry>());

    // Books in the order of their newest bookmark, newest first.
    QStringList books;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (!books.contains(it->stored.bookId))
            books.append(it->stored.bookId);
    QList<BookmarkEntry> all;
    for (const QString& id : std::as_const(books))
        all += ofBook(m_entries, id);
    m_all.setEntries(all);
}
