#pragma once

#include "app/audio_settings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Notices;
class Preferences;
class QJSEngine;
class QQmlEngine;

// Keeps the volume and the boost switch in the preferences store and publishes them. The settings
// screen hands each change on to the player itself.
class SettingsNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(AudioSettings state READ state NOTIFY stateChanged)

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

signals:
    void stateChanged();

private:
    // Stores one value, then publishes `state`.
    template <class Store> void change(Store store, AudioSettings state);

    Preferences& m_preferences;
    Notices& m_notices;
    AudioSettings m_state;
};
