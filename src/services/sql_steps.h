// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// The small steps every statement of the database thread is made of; each one throws Failure with the
// database layer's text.
namespace sql {

// What the user is told of an error SQLite gave: what the disk refused, where it says so.
inline QString messageFor(const QSqlError& error)
{
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case 8: // SQLITE_READONLY
        return QCoreApplication::translate("Database", "No se puede escribir en los datos de la biblioteca.");
    case 10: // SQLITE_IOERR
        return QCoreApplication::translate("Database",
                                           "El disco no permitió leer o guardar los datos de la biblioteca.");
    case 13: // SQLITE_FULL
        return QCoreApplication::translate("Database", "No queda espacio en el disco.");
    default:
        return Failure::usualMessage(Failure::Kind::Database);
    }
}

[[noreturn]] inline void fail(const QSqlError& error)
{
    throw Failure(Failure::Kind::Database, messageFor(error), error.text());
}

inline QSqlQuery prepared(const QSqlDatabase& db, const QString& text)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(text))
        fail(query.lastError());
    return query;
}

inline void run(QSqlQuery& query)
{
    if (!query.exec())
        fail(query.lastError());
}

// Fails when the rows of a select stopped on an error rather than at their end.
inline void checkEnd(const QSqlQuery& query)
{
    if (query.lastError().isValid())
        fail(query.lastError());
}

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db)
        : m_db(db)
    {
        if (!m_db.transaction())
            fail(m_db.lastError());
    }
    ~Transaction()
    {
        if (!m_committed)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        if (!m_db.commit())
            fail(m_db.lastError());
        m_committed = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_committed = false;
};

} // namespace sql
