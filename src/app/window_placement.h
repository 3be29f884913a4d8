#pragma once

#include <QObject>
#include <QRect>

class Preferences;
class QWindow;

// Where the main window opens: as it was last left (size, position, maximised), or on the first run
// at a desktop size centred on its screen, large enough for the tablet layout where the screen allows.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // Places `window` at once; what it looks like is stored when the placement ends.
    WindowPlacement(QWindow& window, Preferences& preferences);
    ~WindowPlacement() override;

    // The first run's geometry on a screen whose free area is `available`.
    static QRect firstRun(const QRect& available);
    // The stored geometry, when it still fits on `available`.
    static QRect restored(const QRect& stored, const QRect& available);

private:
    void noteNormalGeometry();
    void store();

    QWindow& m_window;
    Preferences& m_preferences;
    // The geometry of the window when neither maximised nor full screen, to come back to.
    QRect m_normal;
};
