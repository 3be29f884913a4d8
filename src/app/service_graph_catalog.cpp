#include "app/catalog_notifier.h"
#include "app/service_graph.h"
#include "services/archive_api.h"
#include "services/database_service.h"

DatabaseService& ServiceGraph::databaseService()
{
    // The file is opened by the first operation, not here.
    return slot(m_databaseService,
                [this] { return std::make_shared<DatabaseService>(m_config.databasesDir); });
}

CatalogNotifier& ServiceGraph::catalog()
{
    return slot(m_catalog, [this] {
        LibrivoxApi& librivox = librivoxApi();
        ArchiveApi& archive = archiveApi();
        DatabaseService& database = databaseService();
        return std::make_shared<CatalogNotifier>(librivox, archive, database);
    });
}

Lookup<QString, std::optional<ArchiveItem>>& ServiceGraph::archiveItems()
{
    return slot(m_archiveItems, [this] {
        ArchiveApi& archive = archiveApi();
        // An item answered with a status other than 200 is not kept either: it may answer later.
        return std::make_shared<Lookup<QString, std::optional<ArchiveItem>>>(
            [&archive](QString identifier) { return archive.getItem(identifier); },
            [](const std::optional<ArchiveItem>& item) { return item.has_value(); });
    });
}
