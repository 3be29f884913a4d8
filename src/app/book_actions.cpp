// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book_actions.h"

#include "app/app_root.h"
#include "app/book_lookups.h"
#include "app/download_notifier.h"
#include "app/notices.h"
#include "app/player.h"
#include "records/failure.h"
#include "services/download_service.h"

#include <QPointer>

BookActions::BookActions(BookLookups& lookups, DownloadService& downloadService, DownloadNotifier& downloads,
                         Player& player, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_lookups(lookups)
    , m_downloadService(downloadService)
    , m_downloads(downloads)
    , m_player(player)
    , m_notices(notices)
{}

BookActions* BookActions::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).bookActions();
}

QCoro::Task<BookActions::Outcome> BookActions::playBook(AudiobookPtr book)
{
    if (!book)
        co_return Outcome::Failed;
    const ChapterList chapters = co_await m_lookups.waitForChapters(book);
    ChapterList playable = co_await m_downloadService.applyLocalPaths(book->id, chapters);
    if (playable.isEmpty())
        co_return Outcome::NoChapters;
    co_await m_player.playBook(book, std::move(playable));
    co_return Outcome::Played;
}

QCoro::Task<BookActions::Outcome> BookActions::playBookChapter(AudiobookPtr book, ChapterList files, int file,
                                                               std::chrono::milliseconds start)
{
    if (!book)
        co_return Outcome::Failed;
    ChapterList playable = co_await m_downloadService.applyLocalPaths(book->id, std::move(files));
    co_await m_player.playBook(book, std::move(playable), file, start);
    co_return Outcome::Played;
}

QCoro::Task<BookActions::Outcome> BookActions::downloadBook(AudiobookPtr book)
{
    if (!book)
        co_return Outcome::Failed;
    ChapterList chapters = co_await m_lookups.waitForChapters(book);
    if (chapters.isEmpty())
        co_return Outcome::NoChapters;
    // At most one download runs per book, also when the button is pressed twice in a row.
    if (m_downloads.isDownloading(book->id))
        co_return Outcome::AlreadyDownloading;
    // Not waited for: the download marks the book as downloading before its first wait.
    reportFailures(m_downloads.downloadBook(book, std::move(chapters)), m_notices,
                   [this, book] { download(Book(book)); });
    co_return Outcome::Started;
}

QCoro::Task<> BookActions::announcing(QString bookId, Action action, QCoro::Task<Outcome> task,
                                      std::function<void()> retry)
{
    QPointer<BookActions> self(this);
    const Outcome outcome = co_await orNotice(std::move(task), &m_notices, Outcome::Failed, std::move(retry));
    if (self)
        emit finished(bookId, action, outcome);
}

void BookActions::play(const Book& book)
{
    announcing(book.id(), Action::Play, playBook(book.record()), [this, book] { play(book); });
}

void BookActions::playChapter(const Book& book, ChapterListModel* shown, int index)
{
    if (!shown)
        return;
    const auto [file, start] = shown->placeOf(index);
    playChapterOf(book, shown->files(), file, std::chrono::duration_cast<std::chrono::milliseconds>(start));
}

void BookActions::playChapterOf(const Book& book, const ChapterList& files, int file,
                                std::chrono::milliseconds start)
{
    announcing(book.id(), Action::PlayChapter, playBookChapter(book.record(), files, file, start),
               [this, book, files, file, start] { playChapterOf(book, files, file, start); });
}

void BookActions::download(const Book& book)
{
    announcing(book.id(), Action::Download, downloadBook(book.record()), [this, book] { download(book); });
}
