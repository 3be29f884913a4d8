// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader_names.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// "A", "A y B", "A, B y C": the last two joined by the language's "and", the rest by commas.
QString listed(const QStringList& names)
{
    // An empty list gives an empty string here and a single name comes back as it is, so the
    // joining below always has a last name and at least one before it.
    if (names.size() < 2)
        return names.value(0);
    return QCoreApplication::translate("ReaderNames", "%1 y %2", "the last two names of a list")
        .arg(names.first(names.size() - 1).join(QStringLiteral(", ")), names.last());
}

} // namespace

QString chapterReadersText(const QStringList& readers)
{
    return readers.isEmpty()
               ? QString()
               : QCoreApplication::translate("ReaderNames", "Leído por %1").arg(listed(readers));
}

QStringList bookReaders(const ChapterList& chapters)
{
    QStringList readers;
    // The set only answers whether a name was met before; the list keeps the order of first
    // appearance, which a QSet does not.
    QSet<QString> seen;
    for (const Chapter& chapter : chapters)
        for (const QString& reader : chapter.readers)
            if (!seen.contains(reader)) {
                seen.insert(reader);
                readers.append(reader);
            }
    return readers;
}

QString bookReadersText(const QStringList& readers)
{
    constexpr qsizetype shown = 3;
    if (readers.size() == 1)
        return chapterReadersText(readers);
    if (readers.isEmpty())
        return QString();
    if (readers.size() <= shown)
        return QCoreApplication::translate("ReaderNames", "Lectores: %1").arg(listed(readers));
    // With five readers, translate puts 5 - 3 = 2 in place of %n and arg then fills %1, giving
    // "Lectores: A, B, C y 2 más".
    return QCoreApplication::translate("ReaderNames", "Lectores: %1 y %n más", nullptr,
                                       int(readers.size() - shown))
        .arg(readers.first(shown).join(QStringLiteral(", ")));
}

bool readersVary(const ChapterList& chapters)
{
    // With no chapters the loop body never runs, so first() is not called on an empty list. The
    // lists are compared in order: "A, B" against "B, A" counts as different.
    for (const Chapter& chapter : chapters)
        if (chapter.readers != chapters.first().readers)
            return true;
    return false;
}
