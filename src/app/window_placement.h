// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

class Preferences;
class QScreen;
class QWindow;

// Where the main window opens: as it was last left (size, position, maximised), or on the first run
// at a desktop size centred on its screen, large enough for the tablet layout where the screen allows.
// The place is read before the window is made, so that the window's first layout is the one for the
// size it opens at.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // Reads where the window opens on `screen` (none: no screen is known).
    WindowPlacement(Preferences& preferences, QScreen* screen);
    ~WindowPlacement() override;

    // The window's starting geometry as the properties of its QML root (x, y, width, height): the
    // size it opens at, the whole free area of the screen when it opens maximised.
    QVariantMap initialProperties() const;
    // Places `window` and follows it; what it looks like is stored when the placement ends.
    void place(QWindow& window);

    // The first run's geometry on a screen whose free area is `available`.
    static QRect firstRun(const QRect& available);
    // The stored geometry, when it still fits on `available`.
    static QRect restored(const QRect& stored, const QRect& available);

private:
    void noteNormalGeometry();
    void store();

    Preferences& m_preferences;
    QPointer<QWindow> m_window;
    // The screen's free area, as far as it is known.
    QRect m_available;
    // The geometry of the window when neither maximised nor full screen, to come back to.
    QRect m_normal;
    bool m_maximized = false;
};
