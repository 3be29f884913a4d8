#pragma once

#include <QString>

// A length in whole seconds as the catalogue writes a book's total time: hours, then minutes and
// seconds of two digits ("1:39:04", "0:22:26"). Negative lengths read as zero.
QString formatClockDuration(qint64 seconds);
