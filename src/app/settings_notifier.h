#pragma once

#include "app/audio_settings.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;
class QJSEngine;
class QQmlEngine;

// Keeps the volume and the boost switch in the preferences store and publishes them. The settings
// screen hands each change on to the playback service itself.
class SettingsNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(AudioSettings state READ state NOTIFY stateChanged)

public:
    // Starts with the defaults and reads the stored settings at once.
    explicit SettingsNotifier(Preferences& preferences);

    static SettingsNotifier* create(QQmlEngine*, QJSEngine*);

    const AudioSettings& state() const { return m_state; }
    double effectiveVolume() const { return m_state.effectiveVolume(); }

    // Each stores its value first and publishes it only once it is stored. QML sees them returning a
    // QCoro::QmlTask (which every task converts into), to chain `.then()`.
#ifdef Q_MOC_RUN
    Q_INVOKABLE QCoro::QmlTask setVolume(double volume);
    Q_INVOKABLE QCoro::QmlTask setVolumeBoost(bool volumeBoost);
#else
    // The volume is stored and published as given, without clamping.
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setVolumeBoost(bool volumeBoost);
#endif

    void _load();

signals:
    void stateChanged();

private:
    void setState(AudioSettings state);

    Preferences& m_preferences;
    AudioSettings m_state;
};
