// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "records/playback_progress.h"

#include "records/json_fields.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>

using namespace json_fields;

nlohmann::ordered_json PlaybackProgress::toJson() const
{
    nlohmann::ordered_json object;
    object["bookId"] = toStd(bookId);
    object["chapterIndex"] = chapterIndex;
    object["positionMs"] = positionMs;
    object["updatedAt"] = updatedAt ? nlohmann::ordered_json(toStd(localDateTimeText(*updatedAt)))
                                    : nlohmann::ordered_json(nullptr);
    return object;
}

PlaybackProgress PlaybackProgress::fromJson(const nlohmann::json& object)
{
    PlaybackProgress progress;
    progress.bookId = requiredString(object, "bookId");
    progress.chapterIndex = optionalInteger(object, "chapterIndex").value_or(0);
    progress.positionMs = optionalInteger(object, "positionMs").value_or(0);
    if (const std::optional<QString> text = optionalString(object, "updatedAt"))
        progress.updatedAt = parseDateTimeText(*text);
    return progress;
}

QString PlaybackProgress::toJsonText() const
{
    return compactText(toJson());
}

PlaybackProgress PlaybackProgress::fromJsonText(const QString& text)
{
    return fromJson(parseObject(text));
}

QString localDateTimeText(const QDateTime& time)
{
    // QDateTime keeps milliseconds only, so the microsecond digits are always zero and never written.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

namespace {

// A time whose year the text form can hold: localDateTimeText writes the year in full and the
// reader takes at most six digits, so a later year would be saved but never read back.
std::optional<QDateTime> writableTime(const QDateTime& local)
{
    constexpr int mostYearDigits = 999999;
    if (!local.isValid() || std::abs(local.date().year()) > mostYearDigits)
        return std::nullopt;
    return local;
}

} // namespace

std::optional<QDateTime> parseDateTimeText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"                         // date
                       "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?" // time
                       "( ?[zZ]| ?([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$"));              // zone
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toLongLong(); };
    const int year = int(number(1));
    // Six digits of fraction at most count; the rest is dropped, and QDateTime keeps milliseconds.
    const QString fraction = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 milliseconds = fraction.toLongLong() / 1000;

    const QDate firstOfYear(year, 1, 1);
    if (!firstOfYear.isValid())
        return std::nullopt;
    const QDate date = firstOfYear.addMonths(int(number(2)) - 1).addDays(number(3) - 1);
    const qint64 timeMs = ((number(4) * 60 + number(5)) * 60 + number(6)) * 1000 + milliseconds;

    if (match.captured(8).isEmpty()) {
        return writableTime(QDateTime(date, QTime(0, 0)).addMSecs(timeMs));
    }
    qint64 offsetSecs = 0;
    if (!match.captured(9).isEmpty()) {
        offsetSecs = (number(10) * 60 + number(11)) * 60;
        if (match.captured(9) == QLatin1String("-"))
            offsetSecs = -offsetSecs;
    }
    const QDateTime utc =
        QDateTime(date, QTime(0, 0), QTimeZone::utc()).addMSecs(timeMs).addSecs(-offsetSecs);
    return writableTime(utc.toLocalTime());
}
