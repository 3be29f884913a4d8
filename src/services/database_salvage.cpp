// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/database_salvage.h"

#include "services/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace database_salvage {

namespace {

std::atomic<quint64> connectionCounter{0};

// The tables of the user's records and the order their rows are read in (their primary key's). The
// catalogue cache is fetched again, and the device scan made again, so neither is copied.
struct Table {
    QString name;
    QString order;
    QString reverse;
};

const Table tables[] = {
    {QStringLiteral("favorites"), QStringLiteral("rowid"), QStringLiteral("rowid DESC")},
    {QStringLiteral("progress"), QStringLiteral("rowid"), QStringLiteral("rowid DESC")},
    {QStringLiteral("listening"), QStringLiteral("rowid"), QStringLiteral("rowid DESC")},
    {QStringLiteral("downloaded_books"), QStringLiteral("rowid"), QStringLiteral("rowid DESC")},
    {QStringLiteral("downloaded_chapters"), QStringLiteral("book_id, chapter_id"),
     QStringLiteral("book_id DESC, chapter_id DESC")},
    {QStringLiteral("bookmarks"), QStringLiteral("rowid"), QStringLiteral("rowid DESC")},
    {QStringLiteral("imports"), QStringLiteral("rowid"), QStringLiteral("rowid DESC")},
};

QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList columns;
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return columns;
    while (info.next())
        columns.append(info.value(1).toString());
    return columns;
}

// Reads `columns` of `table` in `order` into `insert` until the rows end or a damaged page stops the
// read; gives whether the rows ended.
bool copyRows(const QSqlDatabase& from, const QString& table, const QStringList& columns,
              const QString& order, QSqlQuery& insert, int& copied)
{
    QSqlQuery select(from);
    select.setForwardOnly(true);
    if (!select.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                         .arg(columns.join(QLatin1String(", ")), table, order)))
        return false;
    while (select.next()) {
        for (int c = 0; c < columns.size(); ++c)
            insert.bindValue(c, select.value(c));
        if (insert.exec() && insert.numRowsAffected() > 0)
            ++copied;
    }
    return !select.lastError().isValid();
}

} // namespace

std::optional<QString> moveAside(const QString& path, const QDateTime& now)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = folder.filePath(QStringLiteral("quillora-damaged-%1.db").arg(stamp));
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo::exists(copy + QStringLiteral("-wal")); ++n)
        copy = folder.filePath(QStringLiteral("quillora-damaged-%1-%2.db").arg(stamp).arg(n));
    if (!QFile::rename(path, copy))
        return std::nullopt;
    // The log holds the last commits: it goes with the file, under the name SQLite looks for.
    const QString log = path + QStringLiteral("-wal");
    if (QFileInfo::exists(log) && !QFile::rename(log, copy + QStringLiteral("-wal")))
        qCWarning(lcDatabase).noquote() << "could not move the damaged database's log" << log;
    QFile::remove(path + QStringLiteral("-shm"));
    return copy;
}

int copyRecords(const QString& damagedPath, QSqlDatabase& into)
{
    const QString name = QStringLiteral("quillora-salvage-%1").arg(++connectionCounter);
    int copied = 0;
    {
        QSqlDatabase from = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        from.setDatabaseName(damagedPath);
        from.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (from.open() && into.transaction()) {
            for (const Table& table : tables) {
                const QStringList wanted = columnsOf(into, table.name);
                QStringList columns;
                for (const QString& column : columnsOf(from, table.name))
                    if (wanted.contains(column))
                        columns.append(column);
                if (columns.isEmpty())
                    continue; // not in that file, or its schema cannot be read
                QSqlQuery insert(into);
                insert.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                   .arg(table.name, columns.join(QLatin1String(", ")),
                                        QStringList(columns.size(), QStringLiteral("?")).join(u',')));
                if (!copyRows(from, table.name, columns, table.order, insert, copied))
                    copyRows(from, table.name, columns, table.reverse, insert, copied);
            }
            if (!into.commit()) {
                qCWarning(lcDatabase).noquote()
                    << "could not keep the records read from the damaged database:"
                    << into.lastError().text();
                into.rollback();
                copied = 0;
            }
        }
        from.close();
    }
    QSqlDatabase::removeDatabase(name);
    return copied;
}

} // namespace database_salvage
