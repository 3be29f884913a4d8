// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "archive_query.h"

#include <QHash>
#include <QList>

// Turns a search text into a tree of nodes and tests documents against that tree. A text is cut
// into tokens, then a recursive-descent parser builds the tree, with NOT binding tighter than AND
// and AND tighter than OR. Matching walks the tree from the root and asks the caller's callback
// for field values when it reaches a term. Query words and document values pass through the same
// folding before they are compared, so neither case nor accents count. The words of values already
// seen are kept in one cache that all queries share.
QString foldText(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded.toCaseFolded();
}

// The "*" counts as a word character so that a wildcard survives the split: "Don Quijote, cap*"
// gives "don", "quijote" and "cap*". A text without letters, digits or stars gives an empty list.
QStringList foldedWords(const QString& text)
{
    QStringList words;
    QString current;
    for (const QChar c : foldText(text)) {
        if (c.isLetterOrNumber() || c == QLatin1Char('*')) {
            current += c;
        } else if (!current.isEmpty()) {
            words << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

// A default node is an And without children, which matches everything; the parser returns one
// where a term is absent. Term nodes use field and value and have no children, while a Not has one
// child or none.
struct ArchiveQuery::Node {
    enum class Kind { And, Or, Not, Term } kind = Kind::And;
    QList<std::shared_ptr<const Node>> children;
    QString field; // empty: the default fields
    QString value; // a word or a phrase, as written

    bool matches(const Fields& fields) const;
};

namespace {

using NodePtr = std::shared_ptr<const ArchiveQuery::Node>;
using Node = ArchiveQuery::Node;

struct Token {
    enum class Type { Open, Close, Word, Phrase, Field, And, Or, Not } type;
    QString text;
};

// Accepts any text. For example, title:(don OR sancho) becomes Field "title", Open, Word "don",
// Or, Word "sancho", Close.
QList<Token> tokenize(const QString& text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            tokens.append({Token::Type::Open, {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            tokens.append({Token::Type::Close, {}});
            ++i;
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed takes the rest of the text as its phrase; the position
            // then ends past n and the loop stops.
            const qsizetype stop = end < 0 ? n : end;
            tokens.append({Token::Type::Phrase, text.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else {
            qsizetype j = i;
            while (j < n && !text[j].isSpace() && text[j] != QLatin1Char('(') &&
                   text[j] != QLatin1Char(')') && text[j] != QLatin1Char('"'))
                ++j;
            QString word = text.mid(i, j - i);
            i = j;
            const qsizetype colon = word.indexOf(QLatin1Char(':'));
            // The first colon splits, so a:b:c is the field "a" with the word "b:c". A word that
            // begins with a colon has no field name and stays a plain word. What follows the colon
            // is not tested for operators: title:NOT looks for the word "NOT".
            if (colon > 0) {
                tokens.append({Token::Type::Field, word.left(colon).toLower()});
                word = word.mid(colon + 1);
                if (word.isEmpty())
                    continue;
                tokens.append({Token::Type::Word, word});
            } else if (word == QLatin1String("AND") || word == QLatin1String("&&")) {
                tokens.append({Token::Type::And, {}});
            } else if (word == QLatin1String("OR") || word == QLatin1String("||")) {
                tokens.append({Token::Type::Or, {}});
            } else if (word == QLatin1String("NOT")) {
                tokens.append({Token::Type::Not, {}});
            } else {
                tokens.append({Token::Type::Word, word});
            }
        }
    }
    return tokens;
}

// The parse methods share one position that moves forward only. Each leaves the token that stopped
// it for its caller to consume.
class Parser {
public:
    explicit Parser(QList<Token> tokens)
        : m_tokens(std::move(tokens))
    {}

    // After a stray ")" the parse resumes and the next part is joined by AND, so "a) b" needs both
    // words. An empty text gives a root without children, which matches every document.
    NodePtr parseAll()
    {
        auto all = std::make_shared<Node>();
        all->kind = Node::Kind::And;
        // Stray closing parentheses are skipped rather than ending the query early.
        while (!atEnd()) {
            if (peek(Token::Type::Close)) {
                ++m_pos;
                continue;
            }
            all->children.append(parseOr({}));
        }
        return all;
    }

private:
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    bool peek(Token::Type type) const { return !atEnd() && m_tokens[m_pos].type == type; }

    // The field is handed down to every operand, which is how title:(a OR b) applies to both
    // words. A lone operand is returned without an Or around it.
    NodePtr parseOr(const QString& field)
    {
        auto any = std::make_shared<Node>();
        any->kind = Node::Kind::Or;
        any->children.append(parseAnd(field));
        while (peek(Token::Type::Or)) {
            ++m_pos;
            any->children.append(parseAnd(field));
        }
        return any->children.size() == 1 ? any->children.first() : any;
    }

    // An explicit AND is skipped, so "a AND b" and "a b" build the same tree.
    NodePtr parseAnd(const QString& field)
    {
        auto all = std::make_shared<Node>();
        all->kind = Node::Kind::And;
        while (!atEnd() && !peek(Token::Type::Close) && !peek(Token::Type::Or)) {
            if (peek(Token::Type::And)) {
                ++m_pos;
                continue;
            }
            all->children.append(parseUnary(field));
        }
        return all->children.size() == 1 ? all->children.first() : all;
    }

    // The caller must have checked that a token is left. One token is consumed before anything
    // else, so the loops above always advance.
    NodePtr parseUnary(const QString& field)
    {
        const Token token = m_tokens[m_pos++];
        switch (token.type) {
        case Token::Type::Not: {
            auto negation = std::make_shared<Node>();
            negation->kind = Node::Kind::Not;
            // NOT takes just the next unary part: "NOT a b" excludes a and requires b. A closing
            // parenthesis is left in place for the group it ends.
            if (!atEnd() && !peek(Token::Type::Close))
                negation->children.append(parseUnary(field));
            return negation;
        }
        case Token::Type::Open: {
            // The group inherits the field around it, but a field written inside takes over: in
            // title:(a creator:b) the word b is looked up in creator.
            NodePtr inner = parseOr(field);
            if (peek(Token::Type::Close))
                ++m_pos;
            return inner;
        }
        case Token::Type::Field:
            if (atEnd())
                return std::make_shared<Node>(); // "field:" with nothing after it matches everything
            return parseUnary(token.text);
        case Token::Type::Word:
        case Token::Type::Phrase: {
            auto term = std::make_shared<Node>();
            term->kind = Node::Kind::Term;
            term->field = field;
            term->value = token.text;
            return term;
        }
        default:
            return std::make_shared<Node>(); // an operator where a term was due: ignored
        }
    }

    QList<Token> m_tokens;
    qsizetype m_pos = 0;
};

// The star works as a wildcard at the end of a pattern and is compared literally elsewhere. A lone
// "*" inside a phrase is chopped to nothing and so stands for any one word.
bool wordMatches(const QString& pattern, const QString& word)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return word.startsWith(pattern.chopped(1));
    return word == pattern;
}

// True when the words of `wanted` appear one after the other among the words of `value`.
bool containsPhrase(const QString& value, const QStringList& wanted)
{
    if (wanted.isEmpty())
        return true;
    // Searches go through the same few texts again and again (generated books repeat their sample's).
    static QHash<QString, QStringList> cache;
    // The cache is emptied before the lookup, because the iterator and the reference taken below
    // point into it.
    if (cache.size() > 100000)
        cache.clear();
    auto cached = cache.constFind(value);
    if (cached == cache.constEnd())
        cached = cache.insert(value, foldedWords(value));
    const QStringList& words = *cached;
    // For five words and a phrase of two, start runs from 0 to 3. A value shorter than the phrase
    // never enters the loop.
    for (qsizetype start = 0; start + wanted.size() <= words.size(); ++start) {
        bool all = true;
        for (qsizetype k = 0; k < wanted.size() && all; ++k)
            all = wordMatches(wanted[k], words[start + k]);
        if (all)
            return true;
    }
    return false;
}

// Expects folded text, so "Español" arrives as "espanol". Anything else passes through unchanged,
// which lets a code such as "spa" compare as itself.
QString languageCode(const QString& folded)
{
    if (folded == QLatin1String("spanish") || folded == QLatin1String("espanol"))
        return QStringLiteral("spa");
    if (folded == QLatin1String("english"))
        return QStringLiteral("eng");
    return folded;
}

} // namespace

bool ArchiveQuery::Node::matches(const Fields& fields) const
{
    switch (kind) {
    case Kind::And:
        return std::all_of(children.begin(), children.end(),
                           [&](const auto& c) { return c->matches(fields); });
    case Kind::Or:
        return std::any_of(children.begin(), children.end(),
                           [&](const auto& c) { return c->matches(fields); });
    case Kind::Not:
        return children.isEmpty() || !children.first()->matches(fields);
    case Kind::Term:
        break;
    }
    const QStringList values = fields(field);
    if (value == QLatin1String("*"))
        return std::any_of(values.begin(), values.end(), [](const QString& v) { return !v.isEmpty(); });
    // Keyword fields compare whole values; text fields look for the words in order.
    if (field == QLatin1String("collection") || field == QLatin1String("mediatype") ||
        field == QLatin1String("identifier") || field == QLatin1String("language")) {
        // Both sides are mapped to a code, so language:Spanish finds an item stored as "spa". In
        // these fields a star after other text is no wildcard.
        const bool language = field == QLatin1String("language");
        QString wanted = foldText(value);
        if (language)
            wanted = languageCode(wanted);
        return std::any_of(values.begin(), values.end(), [&](const QString& v) {
            const QString folded = foldText(v);
            return (language ? languageCode(folded) : folded) == wanted;
        });
    }
    // One unquoted word can become several: semi-dios is searched as the phrase "semi", "dios". A
    // value with no word characters gives an empty list, which any value of the field satisfies.
    const QStringList wanted = foldedWords(value);
    return std::any_of(values.begin(), values.end(),
                       [&](const QString& v) { return containsPhrase(v, wanted); });
}

ArchiveQuery ArchiveQuery::parse(const QString& text)
{
    ArchiveQuery query;
    query.m_root = Parser(tokenize(text)).parseAll();
    return query;
}

// Needs a query made by parse(), which sets the root for any text.
bool ArchiveQuery::matches(const Fields& fields) const
{
    return m_root->matches(fields);
}
