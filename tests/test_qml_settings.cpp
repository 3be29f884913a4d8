// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/settings_notifier.h"
#include "qml_test_app.h"
#include "services/audio_service.h"
#include "services/preferences.h"
#include "test_http_server.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives the settings screen with simulated mouse input and compares what the QML items show with
// what the settings, the playback service and the preferences file hold. Each test starts a local
// HTTP server and an app pointed at it, then goes through openSettings before it looks at an item.
// The persistence tests run two app instances in turn on one preferences path, so the second has
// to get the choices from storage. The free helpers turn volumes into window coordinates and pick
// out this screen's QML warnings.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// The point of the slider's track (window coordinates) that stands for `volume`.
QPointF trackPoint(QQuickItem* slider, double volume)
{
    const double left = slider->property("leftPadding").toDouble();
    const double available = slider->property("availableWidth").toDouble();
    // Without a handle the width counts as 0, and the formula below then spans the whole available
    // width.
    auto* handle = slider->property("handle").value<QQuickItem*>();
    const double handleWidth = handle ? handle->width() : 0;
    // The handle's centre travels from left + handleWidth/2 over available - handleWidth.
    const double position = (volume - 0.5) / 0.5;
    // With a left padding of 10, 200 available and a handle 20 wide, 0.75 gives position 0.5 and x
    // = 10 + 10 + 0.5 * 180 = 110, the middle of the track.
    const double x = left + handleWidth / 2 + position * (available - handleWidth);
    // Mouse events are sent in window coordinates, so the item's own point has to be mapped.
    return slider->mapToScene(QPointF(x, slider->height() / 2));
}

// The QML warnings that come from the settings screen's own files.
QString screenWarnings(const QmlTestApp& app)
{
    QStringList lines;
    for (const QQmlError& error : app.errors()) {
        const QString file = error.url().fileName();
        // Only the file name is compared, so the directory the QML is loaded from doesn't matter.
        if (file == QLatin1String("SettingsPage.qml") || file == QLatin1String("ListTile.qml"))
            lines << error.toString();
    }
    return lines.join(QLatin1Char('\n'));
}

// Gives the centre of the handle where it lies now, in window coordinates. It moves with the
// value, so ask again before each drag; the slider must have a handle.
QPointF handleCentre(QQuickItem* slider)
{
    auto* handle = slider->property("handle").value<QQuickItem*>();
    return handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
}

} // namespace

// Every slot builds its own server and app, so the tests don't depend on each other's order.
class SettingsScreenTest : public QObject {
    Q_OBJECT

private:
    // Opens the settings destination of a freshly loaded app.
    static void openSettings(QmlTestApp& app)
    {
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        // Destinations are counted from 0. The page is polled for afterwards, so the tests start
        // only once it is visible.
        app.click(app.find("navigationItem3"));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find("settingsPage", true)), 30000);
    }

    // Drags the slider's thumb to `volume` and lets go; checks the value indicator while held.
    static void dragVolumeTo(QmlTestApp& app, QQuickItem* slider, double volume, const QString& label)
    {
        QQuickWindow* window = app.window();
        // Both ends are worked out before the press, because the handle moves during the drag and
        // a later reading would shift the path.
        const QPointF from = handleCentre(slider);
        const QPointF to = trackPoint(slider, volume);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        // Ten equal steps, 10 ms apart, make a real drag instead of one jump. From x = 200 to x =
        // 110 each step is 9 pixels, and i = 10 lands on the target itself.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(window, (from + (to - from) * (i / 10.0)).toPoint(), 10);
        // The indicator has to be checked before the release, since it is expected to disappear
        // after it.
        QQuickItem* indicator = app.find("volumeIndicator");
        QVERIFY(QmlTestApp::isShown(indicator));
        QCOMPARE(QmlTestApp::findIn(indicator, "volumeLabel")->property("text").toString(), label);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(!QmlTestApp::isShown(indicator), 30000);
    }

private slots:
    void showsDefaultsAndAbout()
    {
        // Declared before the app, so it is destroyed after it and can answer for as long as the
        // app runs.
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        openSettings(app);

        QQuickItem* slider = app.find("volumeSlider", true);
        QVERIFY(slider);
        QCOMPARE(slider->property("value").toDouble(), 1.0);
        // trackPoint has this 0.5 to 1.0 range written into its formula; a change of range must be
        // made in both places.
        QCOMPARE(slider->property("from").toDouble(), 0.5);
        QCOMPARE(slider->property("to").toDouble(), 1.0);
        QCOMPARE(slider->property("stepSize").toDouble(), 0.05);
        QCOMPARE(app.find("boostSwitch", true)->property("checked").toBool(), false);
        QCOMPARE(QmlTestApp::findIn(app.find("aboutRow"), "tileTitle")->property("text").toString(),
                 QStringLiteral("Quillora"));
        QCOMPARE(QmlTestApp::findIn(app.find("aboutRow"), "tileSubtitle")->property("text").toString(),
                 QStringLiteral("v1.0.0 — Audiolibros gratuitos de dominio público"));
        QCOMPARE(screenWarnings(app), QString());
    }

    // The engine follows the slider with the boost applied; both choices survive a restart.
    void volumeAndBoostReachPlaybackAndPersist()
    {
        TestHttpServer server;
        QTemporaryDir store;
        const QString preferencesPath = store.filePath(QStringLiteral("prefs.ini"));
        // The lambda holds the path by reference and serves both app instances, so both open the
        // same file.
        auto sharedPreferences = [&](Config& config) { config.preferencesPath = preferencesPath; };

        {
            // The inner scope destroys this app before the file is read and before the second
            // instance starts.
            QmlTestApp app(server.baseUrl(), sharedPreferences);
            openSettings(app);
            AudioPlayerService& playback = app.app().audioPlayerService();
            QQuickItem* slider = app.find("volumeSlider", true);
            QVERIFY(slider);

            dragVolumeTo(app, slider, 0.75, QStringLiteral("75%"));
            QCOMPARE(slider->property("value").toDouble(), 0.75);
            // The slider has its value at once, while the service is polled because the change may
            // reach it later.
            QTRY_COMPARE_WITH_TIMEOUT(playback.currentVolume(), 0.75, 30000);
            QCOMPARE(app.app().settings().state().volume(), 0.75);

            app.click(app.find("boostSwitch", true));
            // The boost multiplies the playback volume by 1.5: 0.75 * 1.5 = 1.125. The slider must
            // stay at 0.75, as it shows the choice without the boost.
            QTRY_COMPARE_WITH_TIMEOUT(playback.currentVolume(), 1.125, 30000);
            QVERIFY(app.find("boostSwitch", true)->property("checked").toBool());
            QCOMPARE(slider->property("value").toDouble(), 0.75);

            dragVolumeTo(app, slider, 0.5, QStringLiteral("50%"));
            // 0.5 * 1.5 = 0.75, the same figure as the earlier unboosted setting, so the slider is
            // checked separately.
            QTRY_COMPARE_WITH_TIMEOUT(playback.currentVolume(), 0.75, 30000);
            QCOMPARE(slider->property("value").toDouble(), 0.5);

            // A tap on the row, beside the switch, turns the boost off again; then back on.
            QQuickItem* row = app.find("boostRow", true);
            // A third of the way along the row keeps the click clear of the switch.
            app.click(row, QPointF(row->width() / 3, row->height() / 2));
            QTRY_COMPARE_WITH_TIMEOUT(playback.currentVolume(), 0.5, 30000);
            QVERIFY(!app.find("boostSwitch", true)->property("checked").toBool());
            app.click(row, QPointF(row->width() / 3, row->height() / 2));
            QTRY_COMPARE_WITH_TIMEOUT(playback.currentVolume(), 0.75, 30000);
            QCOMPARE(screenWarnings(app), QString());
        }

        {
            const Preferences stored(preferencesPath);
            // The slider's 0.5 is stored, not the boosted 0.75. Storing the product would apply
            // the boost twice after a restart. A missing key gives an empty optional and fails the
            // comparison.
            QCOMPARE(stored.getDouble(QStringLiteral("playback_volume")), std::optional<double>(0.5));
            QCOMPARE(stored.getBool(QStringLiteral("volume_boost")), std::optional<bool>(true));
        }

        QmlTestApp again(server.baseUrl(), sharedPreferences);
        openSettings(again);
        QCOMPARE(again.find("volumeSlider", true)->property("value").toDouble(), 0.5);
        QVERIFY(again.find("boostSwitch", true)->property("checked").toBool());
        // The playback service itself starts from the stored choice.
        QCOMPARE(again.app().audioPlayerService().currentVolume(), 0.75);
    }

    // "Seguir escuchando al cerrar la ventana" is on until the user turns it off, which a restart keeps.
    void keepPlayingOnCloseSwitchPersists()
    {
        TestHttpServer server;
        QTemporaryDir store;
        const QString preferencesPath = store.filePath(QStringLiteral("prefs.ini"));
        auto sharedPreferences = [&](Config& config) { config.preferencesPath = preferencesPath; };
        // Scrolls the settings to their end, where the row is, and gives it.
        const auto rowInView = [](QmlTestApp& app) {
            QQuickItem* list = app.find("settingsList", true);
            // Content height minus visible height is the furthest scroll position: 900 of content
            // in a 600 high list gives 300.
            list->setProperty("contentY", list->property("contentHeight").toDouble() - list->height());
            QQuickItem* row = app.find("keepPlayingRow", true);
            const QPointF bottom = row->mapToScene(QPointF(0, row->height()));
            // A row whose lower edge is still below the window gives null, so the caller's check
            // fails before any click lands outside.
            return bottom.y() <= app.window()->height() ? row : nullptr;
        };

        {
            QmlTestApp app(server.baseUrl(), sharedPreferences);
            openSettings(app);
            QQuickItem* row = rowInView(app);
            QVERIFY(row);
            QCOMPARE(QmlTestApp::findIn(row, "tileTitle")->property("text").toString(),
                     QStringLiteral("Seguir escuchando al cerrar la ventana"));
            QQuickItem* toggle = app.find("keepPlayingSwitch", true);
            QVERIFY(toggle->property("checked").toBool());
            QVERIFY(app.app().settings().keepPlayingOnClose());

            app.click(toggle);
            // Waits for the setting first; the switch must agree with it by then.
            QTRY_VERIFY_WITH_TIMEOUT(!app.app().settings().keepPlayingOnClose(), 30000);
            QVERIFY(!toggle->property("checked").toBool());
            QCOMPARE(screenWarnings(app), QString());
        }

        QmlTestApp again(server.baseUrl(), sharedPreferences);
        openSettings(again);
        // This instance has a list of its own, which has to be scrolled again before the row can
        // be clicked.
        QVERIFY(rowInView(again));
        QVERIFY(!again.find("keepPlayingSwitch", true)->property("checked").toBool());
        QVERIFY(!again.app().settings().keepPlayingOnClose());
        // The whole row turns it back on.
        again.click(again.find("keepPlayingRow", true));
        QTRY_VERIFY_WITH_TIMEOUT(again.app().settings().keepPlayingOnClose(), 30000);
        QVERIFY(again.find("keepPlayingSwitch", true)->property("checked").toBool());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SettingsScreenTest)
#include "test_qml_settings.moc"
