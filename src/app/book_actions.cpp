#include "app/book_actions.h"

#include "app/download_notifier.h"
#include "app/player_notifier.h"
#include "app/service_graph.h"
#include "services/download_service.h"
#include "records/failure.h"
#include "services/logging.h"

#include <QPointer>

namespace {

QCoro::Task<QString> named(QCoro::Task<BookActions::Outcome> action)
{
    co_return BookActions::outcomeName(co_await std::move(action));
}

} // namespace

QCoro::Task<BookActions::Outcome> BookActions::playTask(ServiceGraph* graph, AudiobookPtr book)
{
    QPointer<ServiceGraph> alive(graph);
    if (!graph || !book)
        co_return Outcome::Failed;
    try {
        const ChapterList chapters = co_await graph->bookChapters().wait(book);
        if (!alive)
            co_return Outcome::Failed;
        ChapterList playable = co_await graph->downloadService().applyLocalPaths(book->id, chapters);
        if (!alive)
            co_return Outcome::Failed;
        if (playable.isEmpty())
            co_return Outcome::NoChapters;
        co_await graph->player().playBook(book, std::move(playable));
    } catch (...) {
        qCWarning(lcPlayback) << "could not play" << book->id << failureText(std::current_exception());
        co_return Outcome::Failed;
    }
    co_return Outcome::Played;
}

QCoro::Task<BookActions::Outcome> BookActions::playChapterTask(ServiceGraph* graph, AudiobookPtr book,
                                                               ChapterList shown, int index)
{
    QPointer<ServiceGraph> alive(graph);
    if (!graph || !book)
        co_return Outcome::Failed;
    try {
        ChapterList playable = co_await graph->downloadService().applyLocalPaths(book->id, std::move(shown));
        if (!alive)
            co_return Outcome::Failed;
        co_await graph->player().playBook(book, std::move(playable), index);
    } catch (...) {
        qCWarning(lcPlayback) << "could not play chapter" << index << "of" << book->id
                              << failureText(std::current_exception());
        co_return Outcome::Failed;
    }
    co_return Outcome::Played;
}

QCoro::Task<BookActions::Outcome> BookActions::downloadTask(ServiceGraph* graph, AudiobookPtr book)
{
    QPointer<ServiceGraph> alive(graph);
    if (!graph || !book)
        co_return Outcome::Failed;
    ChapterList chapters;
    try {
        chapters = co_await graph->bookChapters().wait(book);
    } catch (...) {
        qCWarning(lcDownloads) << "no chapters to download for" << book->id
                               << failureText(std::current_exception());
        co_return Outcome::Failed;
    }
    if (!alive)
        co_return Outcome::Failed;
    if (chapters.isEmpty())
        co_return Outcome::NoChapters;
    DownloadNotifier& downloads = graph->downloads();
    // At most one download runs per book, also when the button is pressed twice in a row.
    if (downloads.isDownloading(book->id))
        co_return Outcome::AlreadyDownloading;
    // Not waited for: the download marks the book as downloading before its first wait, and its
    // failure shows only in the downloads state.
    auto running = downloads.downloadBook(book, std::move(chapters));
    Q_UNUSED(running);
    co_return Outcome::Started;
}

QString BookActions::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Played:
        return QStringLiteral("played");
    case Outcome::NoChapters:
        return QStringLiteral("noChapters");
    case Outcome::Started:
        return QStringLiteral("started");
    case Outcome::AlreadyDownloading:
        return QStringLiteral("alreadyDownloading");
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QCoro::QmlTask BookActions::play(const Book& book)
{
    return named(playTask(ServiceGraph::current(), book.record()));
}

QCoro::QmlTask BookActions::playChapter(const Book& book, ChapterListModel* shown, int index)
{
    return named(playChapterTask(ServiceGraph::current(), book.record(),
                                 shown ? shown->chapters() : ChapterList(), index));
}

QCoro::QmlTask BookActions::download(const Book& book)
{
    return named(downloadTask(ServiceGraph::current(), book.record()));
}
