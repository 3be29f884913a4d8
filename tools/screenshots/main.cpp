// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Renders every scene of scenes.cpp at a phone and a tablet size into PNG files, offscreen, with
// the app's catalogue addresses pointing at an in-process fixture server.
//
// Usage: screenshots [output folder] [scene name ...]
#include "app/app_root.h"
#include "app/config.h"
#include "app/cover_network_factory.h"
#include "fixture_server.h"
#include "scenes.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

bool imagesLoading(QQuickItem* item)
{
    // Image.Loading is 2 in QtQuick's Image.status.
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
        return true;
    for (QQuickItem* child : item->childItems())
        if (imagesLoading(child))
            return true;
    return false;
}

// Starts the app afresh, runs the scene and saves the window's picture. Returns false on failure.
bool render(const Scene& scene, const ScreenSize& size, const QUrl& serverUrl, const QDir& out)
{
    QTemporaryDir root;
    // Port 9 (discard) has no listener on the machines this runs on: every request is refused at once.
    const QUrl catalogue = scene.offline ? QUrl(QStringLiteral("http://127.0.0.1:9")) : serverUrl;
    Config config = Config::underRoot(root.path(), catalogue, catalogue);
    config.audioOutput = QStringLiteral("null");
    // A user profile of its own, for the device scan to search.
    config.environment.insert(QStringLiteral("USERPROFILE"), root.filePath(QStringLiteral("profile")));
    AppRoot app(config);
    CoverNetworkFactory covers(app.coverCache());
    QQmlApplicationEngine engine;
    app.attach(engine);
    engine.setNetworkAccessManagerFactory(&covers);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QStringList problems;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            problems << warning.toString();
    });
    engine.setInitialProperties(
        {{QStringLiteral("width"), size.size.width()}, {QStringLiteral("height"), size.size.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "%s: the app did not load\n%s\n", qPrintable(scene.name),
                     qPrintable(problems.join('\n')));
        return false;
    }
    window->resize(size.size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "%s: the window was not shown\n", qPrintable(scene.name));
        return false;
    }

    SceneContext context{app, *window, serverUrl};
    scene.prepare(context);
    // Let requests answer and covers arrive.
    QTest::qWait(400);
    context.waitFor([&] { return !imagesLoading(window->contentItem()); }, 5000);
    QTest::qWait(300);

    const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(scene.name, size.name));
    const QImage picture = context.picture ? *context.picture : window->grabWindow();
    const bool saved = picture.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    for (const QString& problem : problems)
        std::fprintf(stderr, "  %s\n", qPrintable(problem));
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QStringList args = app.arguments().mid(1);
    const QDir out(args.isEmpty() ? QStringLiteral("screenshots") : args.takeFirst());
    QDir().mkpath(out.path());

    FixtureServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the fixture server did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QUrl serverUrl = server.baseUrl();

    bool ok = true;
    for (const Scene& scene : allScenes()) {
        if (!args.isEmpty() && !args.contains(scene.name))
            continue;
        for (const ScreenSize& size : allSizes())
            ok = render(scene, size, serverUrl, out) && ok;
    }
    return ok ? 0 : 1;
}
