#include "app/cover_art.h"

#include "app/service_graph.h"
#include "services/archive_api.h"

QString CoverArt::urlFor(const Book& book) const
{
    if (!book.valid())
        return QString();
    if (book.hasCover())
        return book.coverUrl();
    const std::optional<QString>& identifier = book.record()->archiveIdentifier;
    ServiceGraph* graph = ServiceGraph::current();
    if (!identifier || identifier->isEmpty() || !graph)
        return QString();
    return graph->archiveApi().itemImageUrl(*identifier);
}
