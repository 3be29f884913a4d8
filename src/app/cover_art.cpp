// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/cover_art.h"

#include "app/app_root.h"
#include "services/archive_api.h"
#include "services/web_address.h"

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
    // A device book's picture is a file of its own folder; a catalogue book's only ever a web address,
    // also when its record was stored before that was checked.
    if (book.hasCover() && (book.isLocal() || web_address::accepted(book.coverUrl())))
        return book.coverUrl();
    const std::optional<QString>& identifier = book.record()->archiveIdentifier;
    if (!identifier || identifier->isEmpty())
        return QString();
    return m_archive.itemImageUrl(*identifier);
}
