// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/format.h"

#include "app/interface_language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString hoursMinutesSeconds(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
}

} // namespace

QString formatSize(qint64 bytes)
{
    return InterfaceLanguage::locale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString formatClock(qint64 milliseconds)
{
    const qint64 seconds = qMax<qint64>(milliseconds, 0) / 1000;
    if (seconds >= 3600)
        return hoursMinutesSeconds(seconds);
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString formatClockDuration(qint64 seconds)
{
    return hoursMinutesSeconds(qMax<qint64>(seconds, 0));
}

bool isClockDurationText(const QString& text)
{
    static const QRegularExpression clock(QStringLiteral("^[0-9]+:[0-5][0-9]:[0-5][0-9]\\z"));
    static const QRegularExpression zero(QStringLiteral("^[0:]*\\z"));
    return clock.match(text).hasMatch() && !zero.match(text).hasMatch();
}

QString formatSpeed(double speed)
{
    // Rounded to hundredths first, so that a sum like 0.1 + 0.2 does not show its binary tail.
    const double rounded = std::round(speed * 100) / 100;
    return InterfaceLanguage::locale().toString(rounded, 'g', QLocale::FloatingPointShortest) +
           QStringLiteral("×");
}

QString formatTimeLeft(qint64 milliseconds)
{
    // Rounded up, so the last seconds still read as a minute.
    const qint64 minutes = (qMax<qint64>(milliseconds, 0) + 59'999) / 60'000;
    if (minutes < 1)
        return QCoreApplication::translate("Format", "Queda menos de 1 min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return QCoreApplication::translate("Format", "Quedan %n min", "", int(rest));
    if (rest == 0)
        return QCoreApplication::translate("Format", "Quedan %n h", "", int(hours));
    return QCoreApplication::translate("Format", "Quedan %n h %1 min", "", int(hours)).arg(rest);
}

QString formatCountdown(int seconds)
{
    const int whole = qMax(seconds, 0);
    return twoDigits(whole / 60) + QLatin1Char(':') + twoDigits(whole % 60);
}

QString formatDateTime(qint64 msSinceEpoch)
{
    return InterfaceLanguage::locale().toString(QDateTime::fromMSecsSinceEpoch(msSinceEpoch),
                                                QStringLiteral("d MMM yyyy, H:mm"));
}
