// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The one rule for addresses that come from outside (catalogue answers, redirects, the desktop): only
// absolute http or https addresses with a host are used; anything else counts as no address at all.
namespace web_address {

bool isWebAddress(const QUrl& url);

// `text` when it is a web address, else nothing.
std::optional<QString> accepted(const QString& text);
std::optional<QString> accepted(const std::optional<QString>& text);

// A relative file path from a catalogue ("Tomo_1/cap_01.mp3") as URL path text: each "/"-separated
// segment percent-encoded on its own. Nothing when a segment is empty, "." or "..", or when the text
// holds a control character or a backslash, so the result always stays below the folder it is
// appended to.
std::optional<QByteArray> relativePath(const QString& text);
// One segment of such a path (an Internet Archive identifier): as above, and no "/" in it.
std::optional<QByteArray> pathSegment(const QString& text);

} // namespace web_address
