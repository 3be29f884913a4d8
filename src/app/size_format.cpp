#include "app/size_format.h"

namespace {
// `bytes` / `unit` with `decimals` decimals, the last one rounded half up, in whole steps of the last
// decimal. Computed on integers: quotient and remainder apart, so nothing overflows and no binary
// fraction shifts a half.
qint64 scaledRounded(quint64 bytes, quint64 unit, quint64 scale)
{
    const quint64 whole = bytes / unit;
    const quint64 rest = bytes % unit;
    return qint64(whole * scale + (rest * scale + unit / 2) / unit);
}

QString withDecimals(qint64 steps, int decimals)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return QStringLiteral("%1.%2").arg(steps / scale).arg(steps % scale, decimals, 10, QLatin1Char('0'));
}
} // namespace

QString formatSize(qint64 bytes)
{
    constexpr quint64 kib = 1024;
    constexpr quint64 mib = kib * 1024;
    constexpr quint64 gib = mib * 1024;
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // The magnitude of the smallest qint64 still fits an unsigned 64-bit number.
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    if (magnitude < mib)
        return sign + withDecimals(scaledRounded(magnitude, kib, 10), 1) + QStringLiteral(" KB");
    if (magnitude < gib)
        return sign + withDecimals(scaledRounded(magnitude, mib, 10), 1) + QStringLiteral(" MB");
    return sign + withDecimals(scaledRounded(magnitude, gib, 100), 2) + QStringLiteral(" GB");
}
