// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Folds a text for matching: case-folded, accents removed ("Capitán" and "capitan" fold alike).
QString foldText(const QString& text);
// The folded words of a text: runs of letters and digits.
QStringList foldedWords(const QString& text);

// A small subset of the Internet Archive's search syntax: field:value, field:"a phrase", field:(a b),
// bare words and phrases (looked up in the default fields), parentheses, AND, OR, NOT, and terms side
// by side meaning AND. A trailing "*" in a word matches any word it begins; a value of "*" alone asks
// that the field is present. Unbalanced parentheses are closed at the end of the text.
class ArchiveQuery {
public:
    // The values of one field of a document ("" asks for the default free-text fields).
    using Fields = std::function<QStringList(const QString& field)>;

    static ArchiveQuery parse(const QString& text);
    bool matches(const Fields& fields) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};
