// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/audio_settings.h"

#include "services/audio_service.h"

double AudioSettings::effectiveVolume() const
{
    return playback::boostedVolume(m_volume, m_volumeBoost);
}

AudioSettings AudioSettings::copyWith(std::optional<double> volume, std::optional<bool> volumeBoost) const
{
    AudioSettings copy = *this;
    if (volume)
        copy.m_volume = *volume;
    if (volumeBoost)
        copy.m_volumeBoost = *volumeBoost;
    return copy;
}
