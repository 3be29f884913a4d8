// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/path_opener.h"

#include <QCoreApplication>

#include "app/notices.h"
#include "app/player.h"
#include "records/failure.h"
#include "services/local_library_service.h"

PathOpener::PathOpener(LocalLibraryService& library, Player& player, Notices& notices)
    : m_library(library)
    , m_player(player)
    , m_notices(notices)
{}

QCoro::Task<bool> PathOpener::open(QStringList paths)
{
    // A launch without paths opens nothing. A path that is not audio stays so: nothing to retry.
    if (paths.isEmpty())
        co_return false;
    co_return co_await succeededOrNotice(play(std::move(paths)), &m_notices);
}

QCoro::Task<> PathOpener::play(QStringList paths)
{
    LocalLibraryService::OpenedBook opened = co_await m_library.bookFromPaths(std::move(paths));
    for (const QString& path : std::as_const(opened.rejected))
        m_notices.report(Failure(
            Failure::Kind::NotFound,
            QCoreApplication::translate("PathOpener", "Se ha omitido «%1»: no es un archivo de audio.")
                .arg(path),
            QStringLiteral("not audio: %1").arg(path)));
    co_await m_player.playBook(std::move(opened.made.book), std::move(opened.made.chapters));
}
