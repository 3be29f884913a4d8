// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ArchiveApi;
class QJSEngine;
class QQmlEngine;

// The picture the screens show for a book: its own cover, else the Internet Archive's item image when
// the book is an Archive item, else none (the placeholder). The record is left as it is, so the
// detail screen's enrichment still looks for a better cover.
class CoverArt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CoverArt(const ArchiveApi& archive, QObject* parent = nullptr);

    static CoverArt* create(QQmlEngine* engine, QJSEngine*);

    // An empty text when the book has nothing to show.
    Q_INVOKABLE QString urlFor(const Book& book) const;

private:
    const ArchiveApi& m_archive;
};
