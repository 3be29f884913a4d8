// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/audio_settings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class Notices;
class Preferences;
class QJSEngine;
class QQmlEngine;

// Keeps the listening settings in the preferences store and publishes them: the volume and the boost
// switch (which the settings screen hands on to the player itself), the speed new books start at,
// rewinding on resume, skipping silence, levelling the loudness, mono sound, the skip amounts,
// whether closing the window keeps a book playing, and the interface's language.
class SettingsNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(AudioSettings state READ state NOTIFY stateChanged)
    Q_PROPERTY(double defaultSpeed READ defaultSpeed WRITE setDefaultSpeed NOTIFY defaultSpeedChanged)
    Q_PROPERTY(bool rewindOnResume READ rewindOnResume WRITE setRewindOnResume NOTIFY rewindOnResumeChanged)
    Q_PROPERTY(bool skipSilence READ skipSilence WRITE setSkipSilence NOTIFY skipSilenceChanged)
    // Whether books are levelled unless the player was told otherwise for a book.
    Q_PROPERTY(bool levelVolume READ levelVolume WRITE setLevelVolume NOTIFY levelVolumeChanged)
    Q_PROPERTY(bool monoAudio READ monoAudio WRITE setMonoAudio NOTIFY monoAudioChanged)
    Q_PROPERTY(
        int skipBackSeconds READ skipBackSeconds WRITE setSkipBackSeconds NOTIFY skipBackSecondsChanged)
    Q_PROPERTY(int skipForwardSeconds READ skipForwardSeconds WRITE setSkipForwardSeconds NOTIFY
                   skipForwardSecondsChanged)
    Q_PROPERTY(bool keepPlayingOnClose READ keepPlayingOnClose WRITE setKeepPlayingOnClose NOTIFY
                   keepPlayingOnCloseChanged)
    // The language the interface starts in ("es", "en"): stored now, shown from the next start.
    Q_PROPERTY(QString interfaceLanguage READ interfaceLanguage WRITE setInterfaceLanguage NOTIFY
                   interfaceLanguageChanged)
    // The skip amounts offered, in seconds.
    Q_PROPERTY(QList<int> skipChoices READ skipChoices CONSTANT)

public:
    // Starts from the stored settings (the defaults where none are stored). A change that cannot be
    // stored is a notice and is not published.
    SettingsNotifier(Preferences& preferences, Notices& notices, QObject* parent = nullptr);

    static SettingsNotifier* create(QQmlEngine* engine, QJSEngine*);

    const AudioSettings& state() const { return m_state; }
    double effectiveVolume() const { return m_state.effectiveVolume(); }

    // The volume is stored and published as given, without clamping.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setVolumeBoost(bool volumeBoost);

    double defaultSpeed() const { return m_defaultSpeed; }
    // Kept within 0.5..3.0 on steps of 0.05.
    void setDefaultSpeed(double speed);
    bool rewindOnResume() const { return m_rewindOnResume; }
    void setRewindOnResume(bool rewind);
    bool skipSilence() const { return m_skipSilence; }
    void setSkipSilence(bool skip);
    bool levelVolume() const { return m_levelVolume; }
    void setLevelVolume(bool level);
    bool monoAudio() const { return m_monoAudio; }
    void setMonoAudio(bool mono);
    int skipBackSeconds() const { return m_skipBackSeconds; }
    // Only one of skipChoices is taken.
    void setSkipBackSeconds(int seconds);
    int skipForwardSeconds() const { return m_skipForwardSeconds; }
    void setSkipForwardSeconds(int seconds);
    static QList<int> skipChoices();
    // Whether closing the window while a book plays leaves it playing, with the app in the tray.
    bool keepPlayingOnClose() const { return m_keepPlayingOnClose; }
    void setKeepPlayingOnClose(bool keep);
    QString interfaceLanguage() const { return m_interfaceLanguage; }
    // Only a language with a catalogue is taken.
    void setInterfaceLanguage(const QString& language);

signals:
    void stateChanged();
    void defaultSpeedChanged();
    void rewindOnResumeChanged();
    void skipSilenceChanged();
    void levelVolumeChanged();
    void monoAudioChanged();
    void skipBackSecondsChanged();
    void skipForwardSecondsChanged();
    void keepPlayingOnCloseChanged();
    void interfaceLanguageChanged();

private:
    // Stores one value, then publishes `state`.
    template <class Store> void change(Store store, AudioSettings state);
    // Stores `value` under `key` and keeps it; false when it is the value kept already or when it
    // could not be stored.
    template <class Value> bool update(Value& kept, Value value, const char* key);
    // Runs one write of the preferences; a failure is a notice and gives false.
    bool stored(const std::function<void()>& write);

    Preferences& m_preferences;
    Notices& m_notices;
    AudioSettings m_state;
    double m_defaultSpeed;
    bool m_rewindOnResume;
    bool m_skipSilence;
    bool m_levelVolume;
    bool m_monoAudio;
    int m_skipBackSeconds;
    int m_skipForwardSeconds;
    bool m_keepPlayingOnClose;
    QString m_interfaceLanguage;
};
