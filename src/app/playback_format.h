#pragma once

#include <QString>

// How the player writes its values in Spanish.
namespace playback_format {

// A speed with a decimal comma and at least one decimal: "1,0×", "1,25×", "0,5×".
QString speed(double speed);
// The time left of a book: "Quedan 3 h 12 min", "Quedan 45 min", "Quedan 2 h", "Queda menos de 1 min".
QString timeLeft(qint64 milliseconds);
// A countdown: whole minutes of at least two digits, not wrapped at 60, and two-digit seconds
// ("60:00", "00:01").
QString countdown(int seconds);

} // namespace playback_format
