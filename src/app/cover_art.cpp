#include "app/cover_art.h"

#include "app/app_root.h"
#include "services/archive_api.h"

CoverArt::CoverArt(const ArchiveApi& archive, QObject* parent)
    : QObject(parent)
    , m_archive(archive)
{}

CoverArt* CoverArt::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).coverArt();
}

QString CoverArt::urlFor(const Book& book) const
{
    if (!book.valid())
        return QString();
    if (book.hasCover())
        return book.coverUrl();
    const std::optional<QString>& identifier = book.record()->archiveIdentifier;
    if (!identifier || identifier->isEmpty())
        return QString();
    return m_archive.itemImageUrl(*identifier);
}
