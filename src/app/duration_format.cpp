#include "app/duration_format.h"

QString formatClockDuration(qint64 seconds)
{
    const qint64 total = qMax<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}
