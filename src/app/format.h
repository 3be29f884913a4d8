// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The texts the screens write numbers in, with Spanish conventions (a decimal comma).

// A number of bytes in units of 1024 with one decimal, as QLocale writes data sizes in Spanish
// ("500 bytes", "1,5 kB", "12,4 MB", "1,1 GB").
QString formatSize(qint64 bytes);

// A playing position or length in milliseconds: "mm:ss" under an hour, "h:mm:ss" from an hour on.
// Negative lengths read as zero.
QString formatClock(qint64 milliseconds);

// A length in whole seconds as the catalogue writes a book's total time: hours, then minutes and
// seconds of two digits ("1:39:04", "0:22:26"). Negative lengths read as zero.
QString formatClockDuration(qint64 seconds);

// Whether a catalogue's total time reads as hours, minutes and seconds of some length ("7:12:05",
// "00:33:18"): LibriVox also sends "", "00:00:00" and "25.35".
bool isClockDurationText(const QString& text);

// A playback speed with at most two decimals and no trailing zeros, followed by "×" ("1×", "1,25×").
QString formatSpeed(double speed);

// What is left of a book, rounded up to whole minutes: "Quedan 3 h 12 min", "Quedan 45 min",
// "Quedan 2 h", "Queda menos de 1 min".
QString formatTimeLeft(qint64 milliseconds);

// A countdown in whole seconds: minutes of at least two digits, not wrapped at 60, and two-digit
// seconds ("60:00", "00:01").
QString formatCountdown(int seconds);

// A moment, in milliseconds since the epoch, as a local day and time in Spanish ("16 dic 2026, 9:05").
QString formatDateTime(qint64 msSinceEpoch);

// The same formats, for QML.
class Format : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString size(qint64 bytes) const { return formatSize(bytes); }
    Q_INVOKABLE QString clock(qint64 milliseconds) const { return formatClock(milliseconds); }
    Q_INVOKABLE QString speed(double speed) const { return formatSpeed(speed); }
};
