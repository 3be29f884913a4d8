// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSqlDatabase>
#include <QString>

// Runs `use` on a connection of its own to the SQLite file at `path`, as another program would see it.
template <class Use> void withSecondConnection(const QString& path, Use use)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
        db.setDatabaseName(path);
        db.open();
        use(db);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
}
