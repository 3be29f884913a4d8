// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book.h"

#include "services/web_address.h"

// Chooses a book's web address from its record, trying the LibriVox address first and building an
// Internet Archive one only when that is not accepted.
QString Book::webPage() const
{
    if (!m_record)
        return {};
    if (const std::optional<QString> librivox = web_address::accepted(m_record->librivoxUrl))
        return *librivox;
    if (m_record->archiveIdentifier) {
        // An identifier that gives no path segment leaves the result empty.
        if (const std::optional<QByteArray> item = web_address::pathSegment(*m_record->archiveIdentifier))
            return QStringLiteral("https://archive.org/details/") + QString::fromLatin1(*item);
    }
    return {};
}
