// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/book_category.h"

#include <QCoreApplication>

const QList<BookCategory>& BookCategory::all()
{
    static const QList<BookCategory> table{
        {QStringLiteral("all"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Todos")), std::nullopt,
         std::nullopt},
        {QStringLiteral("fiction"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Ficción")),
         QStringLiteral("Fiction"), QStringLiteral("fiction")},
        {QStringLiteral("classics"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Clásicos")),
         QStringLiteral("Literary Fiction"), QStringLiteral("classic literature")},
        {QStringLiteral("adventure"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Aventura")),
         QStringLiteral("Action & Adventure"), QStringLiteral("adventure")},
        {QStringLiteral("history"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Historia")),
         QStringLiteral("History"), QStringLiteral("history")},
        {QStringLiteral("science"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Ciencia")),
         QStringLiteral("Science"), QStringLiteral("science")},
        {QStringLiteral("philosophy"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Filosofía")),
         QStringLiteral("Philosophy"), QStringLiteral("philosophy")},
        {QStringLiteral("poetry"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Poesía")),
         QStringLiteral("Poetry"), QStringLiteral("poetry")},
        {QStringLiteral("biography"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Biografía")),
         QStringLiteral("Biography & Autobiography"), QStringLiteral("biography")},
        {QStringLiteral("religion"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Religión")),
         QStringLiteral("Religion"), QStringLiteral("religion")},
        {QStringLiteral("children"), QString::fromUtf8(QT_TRANSLATE_NOOP("BookCategory", "Infantil")),
         QStringLiteral("Children's Fiction"), QStringLiteral("children")},
    };
    return table;
}

const BookCategory& BookCategory::byId(const QString& id)
{
    for (const BookCategory& category : all())
        if (category.id == id)
            return category;
    return all().first();
}

QString BookCategory::shownLabel() const
{
    return QCoreApplication::translate("BookCategory", label.toUtf8());
}
