#include "app/service_graph.h"
#include "services/archive_api.h"
#include "services/librivox_api.h"

LibrivoxApi& ServiceGraph::librivoxApi()
{
    return slot(m_librivoxApi,
                [this] { return std::make_shared<LibrivoxApi>(http(), m_config.librivoxBaseUrl); });
}

ArchiveApi& ServiceGraph::archiveApi()
{
    return slot(m_archiveApi,
                [this] { return std::make_shared<ArchiveApi>(http(), m_config.archiveBaseUrl); });
}
