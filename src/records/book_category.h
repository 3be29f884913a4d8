// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <optional>

struct BookCategory {
    QString id;
    QString label; // in Spanish, the source text of its translations
    std::optional<QString> librivoxGenre;
    std::optional<QString> archiveSubject;

    // The label in the interface's language.
    QString shownLabel() const;

    // The browsing categories, in the order of the explore screen's strip.
    static const QList<BookCategory>& all();
    // The entry with exactly this id, or the "all" entry.
    static const BookCategory& byId(const QString& id);
};
