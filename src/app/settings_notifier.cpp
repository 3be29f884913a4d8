#include "app/settings_notifier.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/preferences.h"

SettingsNotifier::SettingsNotifier(Preferences& preferences, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_notices(notices)
    , m_state(AudioSettings().copyWith(
          preferences.getDouble(QString::fromLatin1(playback::volumeKey)).value_or(1.0),
          preferences.getBool(QString::fromLatin1(playback::volumeBoostKey)).value_or(false)))
{}

SettingsNotifier* SettingsNotifier::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).settings();
}

template <class Store> void SettingsNotifier::change(Store store, AudioSettings state)
{
    try {
        store();
    } catch (const Failure& failure) {
        m_notices.report(failure);
        return;
    }
    m_state = state;
    emit stateChanged();
}

void SettingsNotifier::setVolume(double volume)
{
    change([&] { m_preferences.setDouble(QString::fromLatin1(playback::volumeKey), volume); },
           m_state.copyWith(volume));
}

void SettingsNotifier::setVolumeBoost(bool volumeBoost)
{
    change([&] { m_preferences.setBool(QString::fromLatin1(playback::volumeBoostKey), volumeBoost); },
           m_state.copyWith(std::nullopt, volumeBoost));
}
