// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the main window opens: the first run's desktop size, and the size, place and maximised state
// of the last run.
#include "app/window_placement.h"
#include "services/preferences.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <optional>

// Checks the placement rules at two levels. The table-driven tests call the static functions with
// plain rectangles, so no real screen is involved. The last test then runs three placements in
// turn against one preferences file on the primary screen, each standing for one run of the app.
// What one run leaves in that file is what the next must open with, so the order of the runs
// matters.
class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void firstRun_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("large screen: the tablet layout's size, centred")
            << QRect(0, 0, 1920, 1080) << QRect(320, 140, 1280, 800);
        // Centring counts from the screen's own origin: x is 1920 + (2560 - 1280) / 2 = 2560, and
        // y is (1440 - 800) / 2 = 320.
        QTest::newRow("second screen to the right")
            << QRect(1920, 0, 2560, 1440) << QRect(2560, 320, 1280, 800);
        // 1280 by 800 does not fit here, so nine tenths of each side is expected, 900 by 540,
        // leaving margins of 50 and 30.
        QTest::newRow("small screen: most of it") << QRect(0, 0, 1000, 600) << QRect(50, 30, 900, 540);
    }
    void firstRun()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::firstRun(available), placed);
    }

    void restored_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("placed");
        const QRect kept(100, 50, 900, 700);
        QTest::newRow("on the screen") << kept << kept;
        // The left edge at 3000 lies beyond the 1920-wide screen passed in below; an empty
        // rectangle means that nothing stored is usable.
        QTest::newRow("on a screen that is gone") << QRect(3000, 50, 900, 700) << QRect();
        QTest::newRow("too small to use") << QRect(100, 50, 120, 90) << QRect();
    }
    void restored()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::restored(stored, QRect(0, 0, 1920, 1080)), placed);
    }

    void keptAcrossRuns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect moved(available.x() + 40, available.y() + 30, 700, 500);
        QScreen* screen = QGuiApplication::primaryScreen();
        {
            Preferences preferences(path);
            QWindow window;
            // Held in an optional so that the placement can be ended by hand while its window and
            // preferences still exist.
            std::optional<WindowPlacement> placement(std::in_place, preferences, screen);
            QCOMPARE(placement->initialProperties().value(QStringLiteral("width")).toInt(),
                     WindowPlacement::firstRun(available).width());
            placement->place(window);
            QCOMPARE(window.geometry(), WindowPlacement::firstRun(available));
            window.setGeometry(moved);
            placement.reset();
        }
        {
            // Maximised, it comes back maximised, and returns to the size it had before.
            Preferences preferences(path);
            QWindow window;
            std::optional<WindowPlacement> placement(std::in_place, preferences, screen);
            placement->place(window);
            QCOMPARE(window.geometry(), moved);
            QCOMPARE(window.windowStates(), Qt::WindowStates(Qt::WindowNoState));
            window.setWindowStates(Qt::WindowMaximized);
            // Gives the window the geometry of a maximised one. This must not replace the
            // remembered normal size, which the third run still expects to be `moved`.
            window.setGeometry(available);
            placement.reset();
        }
        Preferences preferences(path);
        QWindow window;
        WindowPlacement placement(preferences, screen);
        // Maximised, the window opens at the size it will have, so its layout is chosen from that.
        const QVariantMap opening = placement.initialProperties();
        QCOMPARE(QSize(opening.value(QStringLiteral("width")).toInt(),
                       opening.value(QStringLiteral("height")).toInt()),
                 available.size());
        placement.place(window);
        QVERIFY(window.windowStates().testFlag(Qt::WindowMaximized));
        window.setWindowStates(Qt::WindowNoState);
        QCOMPARE(window.geometry(), moved);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "test_window_placement.moc"
