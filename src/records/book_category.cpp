// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/book_category.h"

const QList<BookCategory>& BookCategory::all()
{
    static const QList<BookCategory> table{
        {QStringLiteral("all"), QStringLiteral("Todos"), std::nullopt, std::nullopt},
        {QStringLiteral("fiction"), QStringLiteral("Ficción"), QStringLiteral("Fiction"),
         QStringLiteral("fiction")},
        {QStringLiteral("classics"), QStringLiteral("Clásicos"), QStringLiteral("Literary Fiction"),
         QStringLiteral("classic literature")},
        {QStringLiteral("adventure"), QStringLiteral("Aventura"), QStringLiteral("Action & Adventure"),
         QStringLiteral("adventure")},
        {QStringLiteral("history"), QStringLiteral("Historia"), QStringLiteral("History"),
         QStringLiteral("history")},
        {QStringLiteral("science"), QStringLiteral("Ciencia"), QStringLiteral("Science"),
         QStringLiteral("science")},
        {QStringLiteral("philosophy"), QStringLiteral("Filosofía"), QStringLiteral("Philosophy"),
         QStringLiteral("philosophy")},
        {QStringLiteral("poetry"), QStringLiteral("Poesía"), QStringLiteral("Poetry"),
         QStringLiteral("poetry")},
        {QStringLiteral("biography"), QStringLiteral("Biografía"),
         QStringLiteral("Biography & Autobiography"), QStringLiteral("biography")},
        {QStringLiteral("religion"), QStringLiteral("Religión"), QStringLiteral("Religion"),
         QStringLiteral("religion")},
        {QStringLiteral("children"), QStringLiteral("Infantil"), QStringLiteral("Children's Fiction"),
         QStringLiteral("children")},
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
