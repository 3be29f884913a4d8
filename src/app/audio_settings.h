// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The user's volume choice and the boost switch.
class AudioSettings {
    Q_GADGET
    QML_VALUE_TYPE(audioSettings)
    Q_PROPERTY(double volume READ volume)
    Q_PROPERTY(bool volumeBoost READ volumeBoost)
    Q_PROPERTY(double effectiveVolume READ effectiveVolume)

public:
    AudioSettings() = default;

    double volume() const { return m_volume; }
    bool volumeBoost() const { return m_volumeBoost; }
    // The volume the playback service is given: raised by half with the boost (up to 1.5 times the
    // source's own level).
    double effectiveVolume() const;

    AudioSettings copyWith(std::optional<double> volume = std::nullopt,
                           std::optional<bool> volumeBoost = std::nullopt) const;

private:
    double m_volume = 1.0;
    bool m_volumeBoost = false;
};
