// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The headers of an answer as the HTTP client reads them: a ranged download's Content-Range, and the
// Content-Type whose charset decodes a catalogue answer's body. The input is the Content-Range
// value, a newline, the Content-Type value, a newline and the body.

#include "fuzz_support.h"
#include "services/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype rangeEnd = input.indexOf('\n');
    const QByteArray range = input.left(rangeEnd);
    const qsizetype typeEnd = rangeEnd < 0 ? -1 : input.indexOf('\n', rangeEnd + 1);
    const QByteArray contentType =
        rangeEnd < 0 ? QByteArray() : input.mid(rangeEnd + 1, typeEnd - rangeEnd - 1);
    const QByteArray body = typeEnd < 0 ? QByteArray() : input.mid(typeEnd + 1);

    if (const std::optional<http::ContentRange> parsed = http::parseContentRange(range)) {
        fuzz::require(parsed->first >= 0 && parsed->first <= parsed->last, "a range runs forwards");
        fuzz::require(parsed->length == -1 || parsed->last < parsed->length, "a range lies within the file");
        // What a server writes for that range reads back as the same range.
        const QByteArray written =
            "bytes " + QByteArray::number(parsed->first) + '-' + QByteArray::number(parsed->last) + '/' +
            (parsed->length < 0 ? QByteArray("*") : QByteArray::number(parsed->length));
        const std::optional<http::ContentRange> again = http::parseContentRange(written);
        fuzz::require(again && again->first == parsed->first && again->last == parsed->last &&
                          again->length == parsed->length,
                      "a written range reads back");
    }

    const HttpResponse response{200, body, contentType};
    std::optional<QString> text;
    try {
        text = http::decodeBody(response);
    } catch (const Failure& failure) {
        fuzz::require(failure.kind() == Failure::Kind::MalformedAnswer,
                      "undecodable text is a malformed answer");
    }
    if (text)
        fuzz::attempt(
            [&] { fuzz::require(http::parseJsonObject(response).is_object(), "JSON answers are objects"); });
    return 0;
}
