// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/web_address.h"

#include <QStringList>

namespace web_address {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QString> accepted(const QString& text)
{
    if (!isWebAddress(QUrl(text)))
        return std::nullopt;
    return text;
}

std::optional<QString> accepted(const std::optional<QString>& text)
{
    return text ? accepted(*text) : std::nullopt;
}

std::optional<QByteArray> relativePath(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('\\'))
            return std::nullopt;
    QByteArray path;
    for (const QString& segment : text.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        if (!path.isEmpty())
            path.append('/');
        // What a path segment may hold stays readable; everything else is escaped, "%" too: a name
        // is literal text, so "%2e%2e" names a file and never climbs a folder.
        path.append(QUrl::toPercentEncoding(segment, QByteArrayLiteral("!$&'()*+,;=:@")));
    }
    return path;
}

std::optional<QByteArray> pathSegment(const QString& text)
{
    if (text.contains(QLatin1Char('/')))
        return std::nullopt;
    return relativePath(text);
}

} // namespace web_address
