// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Readers for the kinds of JSON members the records and the catalogue answers use. Each one fails
// with a Failure naming the key when the member holds another kind.
namespace json_fields {

using Json = nlohmann::json;

QString toQString(const std::string& utf8);
std::string toStd(const QString& text);

// The member under `key`, or nullptr when the object lacks it.
const Json* member(const Json& object, const char* key);

// A string that must be there.
QString requiredString(const Json& object, const char* key);

// A string, null or a missing key; null and missing give nothing.
std::optional<QString> optionalString(const Json& object, const char* key);

// A JSON number written without fraction or exponent, null or missing.
std::optional<qint64> optionalInteger(const Json& object, const char* key);

// A value's text form: strings as themselves, numbers in decimal (integers without a fraction).
QString textForm(const Json& value);

// Parses a decimal integer (an optional sign, then digits, nothing else).
std::optional<qint64> parseDecimalInteger(const QString& text);

Json nullable(const std::optional<QString>& value);
Json nullable(const std::optional<qint64>& value);

// Arrays and objects nested deeper than this are refused by every reader: copying, comparing and
// writing JSON recurse once per level, and a hostile answer could otherwise exhaust the stack.
inline constexpr int maxNesting = 128;

// Parses UTF-8 JSON text; a discarded value when it is not JSON. Throws Failure when it nests
// deeper than maxNesting.
Json parseText(std::string_view utf8);

// A JSON object parsed from stored text; anything else fails.
Json parseObject(const QString& text);

// Compact JSON text with non-ASCII characters written as themselves.
QString compactText(const nlohmann::ordered_json& value);

// Appends `text` as a JSON string, quoted and escaped exactly as compactText writes it, for writers
// that make their text directly.
void appendString(QString& out, QStringView text);
// Appends a number, or null when there is none, as compactText writes it.
void appendInteger(QString& out, const std::optional<qint64>& value);

} // namespace json_fields
