#include "providers/catalog_notifier.h"
#include "providers/service_graph.h"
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
