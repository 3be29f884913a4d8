// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/json_fields.h"

#include <limits>

namespace json_fields {

namespace {
Failure wrongKind(const char* key, const char* expected)
{
    return Failure::of(
        Failure::Kind::MalformedAnswer,
        QStringLiteral("\"%1\" debe ser %2").arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}
} // namespace

QString toQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string toStd(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        throw Failure::of(Failure::Kind::MalformedAnswer, QStringLiteral("se esperaba un objeto JSON"));
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString requiredString(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        throw wrongKind(key, "un texto");
    return toQString(value->get_ref<const std::string&>());
}

std::optional<QString> optionalString(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw wrongKind(key, "un texto o null");
    return toQString(value->get_ref<const std::string&>());
}

std::optional<qint64> optionalInteger(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Unsigned values above the signed range would wrap around to negative numbers.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw wrongKind(key, "un entero de 64 bits o null");
    if (value->is_number_integer())
        return value->get<qint64>();
    throw wrongKind(key, "un entero o null");
}

QString textForm(const Json& value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string&>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return toQString(value.dump());
}

std::optional<qint64> parseDecimalInteger(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

Json nullable(const std::optional<QString>& value)
{
    return value ? Json(toStd(*value)) : Json(nullptr);
}

Json nullable(const std::optional<qint64>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json parseText(std::string_view utf8)
{
    // Counted on the text, before the parser builds the tree; in text that is not JSON the count may
    // be off, but such text fails to parse anyway.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNesting)
                throw Failure::of(Failure::Kind::MalformedAnswer,
                                  QStringLiteral("JSON anidado a más de %1 niveles").arg(maxNesting));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return Json::parse(utf8.begin(), utf8.end(), nullptr, false);
}

Json parseObject(const QString& text)
{
    Json parsed = parseText(toStd(text));
    if (parsed.is_discarded())
        throw Failure::of(Failure::Kind::MalformedAnswer, QStringLiteral("JSON no válido"));
    if (!parsed.is_object())
        throw Failure::of(Failure::Kind::MalformedAnswer, QStringLiteral("se esperaba un objeto JSON"));
    return parsed;
}

QString compactText(const nlohmann::ordered_json& value)
{
    return toQString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void appendString(QString& out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append(QLatin1Char('"'));
    // Runs of characters that need no escape are copied whole.
    qsizetype run = 0;
    const auto flush = [&](qsizetype end) {
        out.append(text.mid(run, end - run));
        run = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        flush(i);
        switch (c) {
        case u'"':
            out.append(QLatin1String("\\\""));
            break;
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'\b':
            out.append(QLatin1String("\\b"));
            break;
        case u'\f':
            out.append(QLatin1String("\\f"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (QChar::isSurrogate(c)) {
                // A surrogate without its pair becomes "?" in UTF-8, as toStd gives it to compactText.
                out.append(QLatin1Char('?'));
            } else {
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(QLatin1String(escape, 6));
            }
        }
    }
    flush(text.size());
    out.append(QLatin1Char('"'));
}

void appendInteger(QString& out, const std::optional<qint64>& value)
{
    if (value)
        out.append(QString::number(*value));
    else
        out.append(QLatin1String("null"));
}

} // namespace json_fields
