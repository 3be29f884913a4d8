// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class QQuickWindow;
class QQuickItem;
class AppRoot;

// What a scene can reach while it sets itself up.
struct SceneContext {
    AppRoot& app;
    QQuickWindow& window;
    QUrl serverUrl; // the fixture server
    // A picture the scene took itself of a moment that passes (a scan running, a download half
    // done); saved in place of the one taken once the scene has settled.
    std::optional<QImage> picture = std::nullopt;

    QQuickItem* find(const QString& objectName) const;
    // The app's Navigation object, through which screens open pages (openBook, openPlayer, back, ...).
    QObject* navigation() const;
    // Selects a destination of the shell (0 home, 1 explore, 2 downloads, 3 settings).
    void selectDestination(int index) const;
    // Makes a book of the fixture catalogue the playback service's current book, without audio.
    void loadListeningBook() const;
    // Processes events until `condition` holds or `timeoutMs` passes.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) const;
};

// One picture: a name (the file is "<name>-<size name>.png") and the steps that bring the app,
// freshly started, to what should be shown.
struct Scene {
    QString name;
    std::function<void(SceneContext&)> prepare;
    // The catalogue addresses lead nowhere, as without a network.
    bool offline = false;
};

struct ScreenSize {
    QString name;
    QSize size;
};

// Every scene, in the order they are rendered. Add new screens here.
std::vector<Scene> allScenes();
std::vector<ScreenSize> allSizes();
