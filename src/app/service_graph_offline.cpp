#include "app/book_lookups.h"
#include "app/download_notifier.h"
#include "app/favorites_notifier.h"
#include "app/service_graph.h"
#include "services/archive_api.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "records/failure.h"
#include "services/local_library_service.h"
#include "services/preferences.h"
#include "services/preferences_import.h"
#include "services/record_store.h"

RecordStore& ServiceGraph::records()
{
    return slot(m_records, [this] {
        Preferences& settings = preferences();
        auto store = std::make_shared<RecordStore>(databaseService());
        // Queued ahead of every read of the records, so they see what older versions kept in the
        // preferences file. Not waited for: a failure leaves the records in the file for the next run.
        const QString downloadRoot = DownloadService::rootFor(m_config.documentsDir);
        auto importing = [](Preferences& from, RecordStore& to, QString root) -> QCoro::Task<> {
            try {
                co_await preferences_import::run(from, to, root);
            } catch (const Failure&) {
            }
        }(settings, *store, downloadRoot);
        Q_UNUSED(importing);
        return store;
    });
}

LocalLibraryService& ServiceGraph::localLibraryService()
{
    return slot(m_localLibraryService, [this] {
        // A graph given no environment (tests, tools) keeps out of the user's own folders.
        const QStringList userFolders =
            m_config.environment.isEmpty() ? QStringList() : LocalLibraryService::standardUserFolders();
        return std::make_shared<LocalLibraryService>(records(), m_config.documentsDir, m_config.environment,
                                                     userFolders);
    });
}

DownloadService& ServiceGraph::downloadService()
{
    return slot(m_downloadService, [this] {
        return std::make_shared<DownloadService>(records(), network(), m_config.documentsDir,
                                                 m_config.httpInactivityTimeout);
    });
}

DownloadNotifier& ServiceGraph::downloads()
{
    return slot(m_downloads, [this] {
        DownloadService& service = downloadService();
        return std::make_shared<DownloadNotifier>(service, localLibraryService());
    });
}

FavoritesNotifier& ServiceGraph::favorites()
{
    return slot(m_favorites, [this] {
        DatabaseService& database = databaseService();
        // A toggle computes that book's favourite flag afresh, so every view of it follows.
        return std::make_shared<FavoritesNotifier>(database,
                                                   [this](QString id) { isFavorite().recompute(id); });
    });
}

Lookup<QString, bool>& ServiceGraph::isFavorite()
{
    return slot(m_isFavorite, [this] {
        DatabaseService& database = databaseService();
        return std::make_shared<Lookup<QString, bool>>(
            [&database](QString id) { return database.isFavorite(id); });
    });
}

Lookup<AudiobookPtr, ChapterList>& ServiceGraph::bookChapters()
{
    return slot(m_bookChapters, [this] {
        ChapterSources sources{librivoxApi(), archiveItems(),
                               [this]() -> LocalLibraryService& { return localLibraryService(); },
                               [this]() -> DownloadService& { return downloadService(); }};
        return std::make_shared<Lookup<AudiobookPtr, ChapterList>>(
            [sources](AudiobookPtr book) { return lookUpBookChapters(book, sources); });
    });
}

Lookup<AudiobookPtr, AudiobookPtr>& ServiceGraph::enrichedBook()
{
    return slot(m_enrichedBook, [this] {
        ArchiveItems& items = archiveItems();
        return std::make_shared<Lookup<AudiobookPtr, AudiobookPtr>>(
            [&items](AudiobookPtr book) { return lookUpEnrichedBook(book, items); });
    });
}
