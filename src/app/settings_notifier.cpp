#include "app/settings_notifier.h"

#include "services/audio_service.h"
#include "services/preferences.h"

SettingsNotifier::SettingsNotifier(Preferences& preferences)
    : m_preferences(preferences)
{
    _load();
}

void SettingsNotifier::_load()
{
    setState(AudioSettings().copyWith(
        m_preferences.getDouble(QString::fromLatin1(playback::volumeKey)).value_or(1.0),
        m_preferences.getBool(QString::fromLatin1(playback::volumeBoostKey)).value_or(false)));
}

QCoro::Task<> SettingsNotifier::setVolume(double volume)
{
    m_preferences.setDouble(QString::fromLatin1(playback::volumeKey), volume);
    setState(m_state.copyWith(volume));
    co_return;
}

QCoro::Task<> SettingsNotifier::setVolumeBoost(bool volumeBoost)
{
    m_preferences.setBool(QString::fromLatin1(playback::volumeBoostKey), volumeBoost);
    setState(m_state.copyWith(std::nullopt, volumeBoost));
    co_return;
}

void SettingsNotifier::setState(AudioSettings state)
{
    m_state = state;
    emit stateChanged();
}
