#include "app/playback_format.h"

#include <QLocale>
#include <algorithm>

namespace playback_format {

QString speed(double speed)
{
    QString text = QLocale(QLocale::Spanish).toString(speed, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text + QChar(0x00D7);
}

QString timeLeft(qint64 milliseconds)
{
    // Rounded up, so the last seconds still read as a minute.
    const qint64 minutes = (std::max<qint64>(milliseconds, 0) + 59'999) / 60'000;
    if (minutes < 1)
        return QStringLiteral("Queda menos de 1 min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return QStringLiteral("Quedan %1 min").arg(rest);
    if (rest == 0)
        return QStringLiteral("Quedan %1 h").arg(hours);
    return QStringLiteral("Quedan %1 h %2 min").arg(hours).arg(rest);
}

QString countdown(int seconds)
{
    const int whole = std::max(seconds, 0);
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace playback_format
