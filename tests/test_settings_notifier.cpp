// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The audio settings holder, and the playback singletons as QML sees them.
#include "app/app_root.h"
#include "app/notices.h"
#include "app/player.h"
#include "app/settings_notifier.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/preferences.h"
#include "services/sync_wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin must be imported by name, or "import Quillora" in the component
// below would not resolve.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

class SettingsNotifierTest : public QObject {
    Q_OBJECT

private slots:
    // An invalid QVariant stands for a key that was never written. Boost multiplies the volume by
    // 1.5 and the product is not capped at 1: 0.7 gives 1.05.
    void loadsTheStoredSettings_data()
    {
        QTest::addColumn<QVariant>("volume");
        QTest::addColumn<QVariant>("boost");
        QTest::addColumn<double>("effective");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << 1.0;
        QTest::newRow("0.5 boosted") << QVariant(0.5) << QVariant(true) << 0.75;
        QTest::newRow("0.7 boosted") << QVariant(0.7) << QVariant(true) << 1.05;
        QTest::newRow("1.0 boosted") << QVariant(1.0) << QVariant(true) << 1.5;
        QTest::newRow("0.8 not boosted") << QVariant(0.8) << QVariant(false) << 0.8;
    }
    void loadsTheStoredSettings()
    {
        QFETCH(QVariant, volume);
        QFETCH(QVariant, boost);
        QFETCH(double, effective);
        QTemporaryDir dir;
        Preferences preferences(dir.filePath("preferences.ini"));
        // Skipping the write leaves the key absent, which is what puts the fallback to the test.
        if (volume.isValid())
            preferences.setDouble("playback_volume", volume.toDouble());
        if (boost.isValid())
            preferences.setBool("volume_boost", boost.toBool());
        Notices notices(nullptr);
        SettingsNotifier settings(preferences, notices);
        // Without stored keys the volume is 1.0 and boost is off; toBool() on an invalid QVariant
        // is false, so the next line needs no special case.
        QCOMPARE(settings.state().volume(), volume.isValid() ? volume.toDouble() : 1.0);
        QCOMPARE(settings.state().volumeBoost(), boost.toBool());
        QCOMPARE(settings.effectiveVolume(), effective);
    }

    // Each setter must update both the state and the preferences. The file is then opened again by
    // a second Preferences, to show that the values reached the disk and not just memory.
    void changesAreStoredThenPublished()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        {
            Preferences preferences(path);
            Notices notices(nullptr);
            SettingsNotifier settings(preferences, notices);
            QSignalSpy changes(&settings, &SettingsNotifier::stateChanged);
            settings.setVolume(0.65);
            QCOMPARE(settings.state().volume(), 0.65);
            QCOMPARE(preferences.getDouble("playback_volume"), 0.65);
            settings.setVolumeBoost(true);
            // 0.65 × 1.5. The stored volume stays 0.65, since boost is applied only when the
            // effective volume is worked out.
            QCOMPARE(settings.effectiveVolume(), 0.975);
            settings.setVolume(0.8);
            QCOMPARE(settings.effectiveVolume(), 1.2);
            settings.setVolumeBoost(false);
            QCOMPARE(settings.effectiveVolume(), 0.8);
            // Two volume changes and two boost changes, one signal for each.
            QCOMPARE(changes.count(), 4);
            // Stored and published as given.
            settings.setVolume(1.3);
            QCOMPARE(settings.state().volume(), 1.3);
        }
        // The first Preferences has gone out of scope by now, so these values can only come from
        // the file.
        Preferences reread(path);
        QCOMPARE(reread.getDouble("playback_volume"), 1.3);
        QCOMPARE(reread.getBool("volume_boost"), false);
    }

    // The speed new books start at, rewinding on resume, levelling, mono and the skip amounts, kept
    // across runs; a skip amount that is not offered is refused.
    void listeningSettingsAreStored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.ini");
        {
            Preferences preferences(path);
            Notices notices(nullptr);
            SettingsNotifier settings(preferences, notices);
            QCOMPARE(settings.defaultSpeed(), 1.0);
            QVERIFY(settings.rewindOnResume());
            QCOMPARE(settings.skipBackSeconds(), 15);
            QCOMPARE(settings.skipForwardSeconds(), 15);
            QVERIFY(!settings.levelVolume());
            QVERIFY(!settings.monoAudio());
            QSignalSpy speeds(&settings, &SettingsNotifier::defaultSpeedChanged);
            QSignalSpy skips(&settings, &SettingsNotifier::skipBackSecondsChanged);
            settings.setDefaultSpeed(1.33);
            QCOMPARE(settings.defaultSpeed(), 1.35);
            settings.setDefaultSpeed(1.35);
            QCOMPARE(speeds.count(), 1);
            settings.setRewindOnResume(false);
            settings.setSkipBackSeconds(30);
            settings.setSkipBackSeconds(25);
            settings.setSkipForwardSeconds(60);
            QCOMPARE(skips.count(), 1);
            QSignalSpy levels(&settings, &SettingsNotifier::levelVolumeChanged);
            settings.setLevelVolume(true);
            settings.setLevelVolume(true);
            QCOMPARE(levels.count(), 1);
            settings.setMonoAudio(true);
            // Only a language with a catalogue is taken.
            QCOMPARE(settings.interfaceLanguage(), QStringLiteral("es"));
            QSignalSpy languages(&settings, &SettingsNotifier::interfaceLanguageChanged);
            settings.setInterfaceLanguage(QStringLiteral("fr"));
            settings.setInterfaceLanguage(QStringLiteral("en"));
            QCOMPARE(languages.count(), 1);
        }
        Preferences preferences(path);
        Notices notices(nullptr);
        SettingsNotifier settings(preferences, notices);
        QCOMPARE(settings.defaultSpeed(), 1.35);
        QVERIFY(!settings.rewindOnResume());
        QCOMPARE(settings.skipBackSeconds(), 30);
        QCOMPARE(settings.skipForwardSeconds(), 60);
        QVERIFY(settings.levelVolume());
        QVERIFY(settings.monoAudio());
        QCOMPARE(settings.interfaceLanguage(), QStringLiteral("en"));
        // A language stored by hand that has no catalogue starts the interface in Spanish.
        preferences.setString(QStringLiteral("interface_language"), QStringLiteral("fr"));
        QCOMPARE(SettingsNotifier(preferences, notices).interfaceLanguage(), QStringLiteral("es"));
    }

    // A setter has to write first and change its state only if that succeeded; otherwise the
    // screen would show a value that is lost at the next start.
    void failedWriteLeavesTheStateAloneAndIsANotice()
    {
        QTemporaryDir dir;
        Preferences preferences(dir.path()); // a folder where the file should be: every write fails
        Notices notices(nullptr);
        SettingsNotifier settings(preferences, notices);
        QSignalSpy changes(&settings, &SettingsNotifier::stateChanged);
        settings.setVolume(0.5);
        settings.setVolumeBoost(true);
        settings.setSkipForwardSeconds(30);
        QCOMPARE(settings.state().volume(), 1.0);
        QCOMPARE(settings.state().volumeBoost(), false);
        QCOMPARE(settings.skipForwardSeconds(), 15);
        QCOMPARE(changes.count(), 0);
        // One notice for each of the three setters, so a repeated failure is reported again.
        QCOMPARE(notices.count(), 3);
        QVERIFY(!notices.latestMessage().isEmpty());
    }

    // A change made in QML reaches playback the way the settings screen passes it on.
    void qmlSingletons()
    {
        QTemporaryDir dir;
        Config config = Config::underRoot(dir.path(), {}, {});
        config.audioOutput = QStringLiteral("null");
        // This temporary is destroyed at the end of the statement, before AppRoot is built on the
        // same path and reads the stored 0.5.
        Preferences(config.preferencesPath).setDouble("playback_volume", 0.5);
        AppRoot app(config);
        // Declared after app, so the engine and its bindings are destroyed while the objects they
        // refer to still exist.
        QQmlEngine engine;
        // Has to come before create(), as the bindings read Settings and Player as soon as the
        // object is built.
        app.attach(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Quillora
            Item {
                property real effective: Settings.state.effectiveVolume
                property int remaining: Player.sleepTimerRemaining
                property bool hasBook: Player.hasBook
                property int chapterCount: Player.chapters.count
                property real duration: Player.duration
                property real applied: -1
                function boostOn() {
                    Settings.setVolumeBoost(true)
                    Player.setVolume(Settings.state.effectiveVolume)
                    applied = Settings.state.effectiveVolume
                    Player.setSleepTimer(15)
                }
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        // create() returns null when the QML does not compile or an import fails; the error string
        // then says why.
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("effective").toDouble(), 0.5);
        // -1 means that no sleep timer is set; the duration below uses -1 in the same way while
        // there is no book.
        QCOMPARE(object->property("remaining").toInt(), -1);
        QCOMPARE(object->property("hasBook").toBool(), false);
        QCOMPARE(object->property("chapterCount").toInt(), 0);
        QCOMPARE(object->property("duration").toDouble(), -1.0);

        // The object lives in this thread, so the call is direct and boostOn has finished when it
        // returns.
        QMetaObject::invokeMethod(object.get(), "boostOn");
        // 0.5 × 1.5. "applied" was copied inside the function, which shows the state was already
        // new on the line after setVolumeBoost; "effective" shows that the binding was told of the
        // change.
        QCOMPARE(object->property("applied").toDouble(), 0.75);
        QCOMPARE(object->property("effective").toDouble(), 0.75);
        QCOMPARE(app.audioPlayerService().currentVolume(), 0.75);
        // 15 minutes in seconds. No event loop has run since the timer was set, so no second has
        // been counted off yet.
        QCOMPARE(object->property("remaining").toInt(), 900);
        QVERIFY(app.player().sleepTimerActive());
    }
};

// The component uses QtQuick items, which need a GUI application and not just a core one.
QTEST_MAIN(SettingsNotifierTest)
#include "test_settings_notifier.moc"
