#include "app/book_actions.h"

#include "app/app_root.h"
#include "app/book_lookups.h"
#include "app/download_notifier.h"
#include "app/notices.h"
#include "app/player.h"
#include "records/failure.h"
#include "services/download_service.h"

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

QCoro::Task<BookActions::Outcome> BookActions::playBookChapter(AudiobookPtr book, ChapterList shown,
                                                               int index)
{
    if (!book)
        co_return Outcome::Failed;
    ChapterList playable = co_await m_downloadService.applyLocalPaths(book->id, std::move(shown));
    co_await m_player.playBook(book, std::move(playable), index);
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

QCoro::Task<int> BookActions::reporting(QCoro::Task<Outcome> action, std::function<void()> retry)
{
    co_return int(co_await orNotice(std::move(action), &m_notices, Outcome::Failed, std::move(retry)));
}

QCoro::QmlTask BookActions::play(const Book& book)
{
    return reporting(playBook(book.record()), [this, book] { play(book); });
}

QCoro::QmlTask BookActions::playChapter(const Book& book, ChapterListModel* shown, int index)
{
    const ChapterList chapters = shown ? shown->chapters() : ChapterList();
    return reporting(playBookChapter(book.record(), chapters, index), [this, book, chapters, index] {
        reporting(playBookChapter(book.record(), chapters, index), {});
    });
}

QCoro::QmlTask BookActions::download(const Book& book)
{
    return reporting(downloadBook(book.record()), [this, book] { download(book); });
}
