// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/settings_notifier.h"

#include "app/app_root.h"
#include "app/interface_language.h"
#include "app/notices.h"
#include "app/player.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/preferences.h"

#include <type_traits>

namespace {

constexpr char keepPlayingOnCloseKey[] = "keep_playing_on_close";

} // namespace

SettingsNotifier::SettingsNotifier(Preferences& preferences, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_notices(notices)
    , m_state(AudioSettings().copyWith(
          preferences.getDouble(QString::fromLatin1(playback::volumeKey)).value_or(1.0),
          preferences.getBool(QString::fromLatin1(playback::volumeBoostKey)).value_or(false)))
    , m_defaultSpeed(playback::storedDefaultSpeed(preferences))
    , m_rewindOnResume(preferences.getBool(QString::fromLatin1(playback::rewindOnResumeKey)).value_or(true))
    , m_skipSilence(preferences.getBool(QString::fromLatin1(playback::skipSilenceKey)).value_or(false))
    , m_levelVolume(preferences.getBool(QString::fromLatin1(playback::levelVolumeKey)).value_or(false))
    , m_monoAudio(preferences.getBool(QString::fromLatin1(playback::monoKey)).value_or(false))
    , m_skipBackSeconds(playback::storedSkipSeconds(preferences, playback::skipBackKey))
    , m_skipForwardSeconds(playback::storedSkipSeconds(preferences, playback::skipForwardKey))
    , m_keepPlayingOnClose(preferences.getBool(QString::fromLatin1(keepPlayingOnCloseKey)).value_or(true))
    , m_interfaceLanguage(InterfaceLanguage::stored(preferences))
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

bool SettingsNotifier::stored(const std::function<void()>& write)
{
    try {
        write();
    } catch (const Failure& failure) {
        m_notices.report(failure);
        return false;
    }
    return true;
}

template <class Value> bool SettingsNotifier::update(Value& kept, Value value, const char* key)
{
    const auto write = [&] {
        if constexpr (std::is_same_v<Value, bool>)
            m_preferences.setBool(QString::fromLatin1(key), value);
        else
            m_preferences.setDouble(QString::fromLatin1(key), value);
    };
    if (value == kept || !stored(write))
        return false;
    kept = value;
    return true;
}

void SettingsNotifier::setDefaultSpeed(double speed)
{
    if (update(m_defaultSpeed, playback::validSpeed(speed), playback::defaultSpeedKey))
        emit defaultSpeedChanged();
}

void SettingsNotifier::setRewindOnResume(bool rewind)
{
    if (update(m_rewindOnResume, rewind, playback::rewindOnResumeKey))
        emit rewindOnResumeChanged();
}

void SettingsNotifier::setSkipSilence(bool skip)
{
    if (update(m_skipSilence, skip, playback::skipSilenceKey))
        emit skipSilenceChanged();
}

void SettingsNotifier::setLevelVolume(bool level)
{
    if (update(m_levelVolume, level, playback::levelVolumeKey))
        emit levelVolumeChanged();
}

void SettingsNotifier::setMonoAudio(bool mono)
{
    if (update(m_monoAudio, mono, playback::monoKey))
        emit monoAudioChanged();
}

QList<int> SettingsNotifier::skipChoices()
{
    return playback::skipChoices();
}

void SettingsNotifier::setSkipBackSeconds(int seconds)
{
    if (seconds == m_skipBackSeconds || !skipChoices().contains(seconds) ||
        !stored([&] { m_preferences.setDouble(QString::fromLatin1(playback::skipBackKey), seconds); }))
        return;
    m_skipBackSeconds = seconds;
    emit skipBackSecondsChanged();
}

void SettingsNotifier::setSkipForwardSeconds(int seconds)
{
    if (seconds == m_skipForwardSeconds || !skipChoices().contains(seconds) ||
        !stored([&] { m_preferences.setDouble(QString::fromLatin1(playback::skipForwardKey), seconds); }))
        return;
    m_skipForwardSeconds = seconds;
    emit skipForwardSecondsChanged();
}

void SettingsNotifier::setKeepPlayingOnClose(bool keep)
{
    if (update(m_keepPlayingOnClose, keep, keepPlayingOnCloseKey))
        emit keepPlayingOnCloseChanged();
}

void SettingsNotifier::setInterfaceLanguage(const QString& language)
{
    if (language == m_interfaceLanguage || !InterfaceLanguage::available().contains(language) ||
        !stored([&] { m_preferences.setString(QString::fromLatin1(InterfaceLanguage::key), language); }))
        return;
    m_interfaceLanguage = language;
    emit interfaceLanguageChanged();
}
