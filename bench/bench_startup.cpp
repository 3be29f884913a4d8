// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up, scrolling and memory of the UI, next to a minimal Qt Quick Controls window.
//
//   bench_startup                run everything and print a summary
//   bench_startup x11 [runs]     the app's executable and the minimal window (minimal_window, at the
//                                size of the app's window), in turn on an X server of this program's
//                                own (Xvfb): exec to the first window mapped, the CPU time and the
//                                shared libraries it took until then, and resident memory after
//                                5 s idle (11 runs each unless told), and for reference the minimal
//                                window on Qt Quick's software renderer; given the path of another
//                                build of the app, that one is started instead
//   bench_startup minimal|app    one start-up in this process (used by the summary, one process each)
//   bench_startup scroll         scroll the explore list of 1,000 books with covers
//
// All but the X11 figures run offscreen with the software renderer. The app is always run against
// the in-process fixture server, with a data folder of its own.
#include "app/app_root.h"
#include "app/cover_network_factory.h"
#include "fixture_server.h"
#include "private_bus.h"
#include "services/audio_service.h"
#include "x_display.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

long residentKb()
{
    return proc::statusField(QCoreApplication::applicationPid(), "VmRSS");
}

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

bool shown(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible())
            return false;
    return item != nullptr;
}

QVariant evaluate(QQuickWindow* window, const QString& expression)
{
    QQmlExpression script(qmlContext(window), window, expression);
    return script.evaluate();
}

// Waits for the next frame the window presents; returns false after `limitMs`.
bool waitForFrame(QQuickWindow* window, int limitMs = 10000)
{
    bool swapped = false;
    auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window->update();
    const bool ok = QTest::qWaitFor([&] { return swapped; }, limitMs);
    QObject::disconnect(connection);
    return ok;
}

// The app against the fixture server, as main.cpp starts it.
struct AppUnderTest {
    explicit AppUnderTest(const QUrl& serverUrl)
        : config(Config::underRoot(root.path(), serverUrl, serverUrl))
        , app(withNullAudio(config))
        , covers(app.coverCache())
    {
        app.attach(engine);
        engine.setNetworkAccessManagerFactory(&covers);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }

    static Config withNullAudio(Config config)
    {
        config.audioOutput = QStringLiteral("null");
        return config;
    }

    QQuickWindow* load(QSize size)
    {
        engine.load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (window)
            window->resize(size);
        return window;
    }

    QTemporaryDir root;
    Config config;
    AppRoot app;
    CoverNetworkFactory covers;
    QQmlApplicationEngine engine;
};

int runMinimal()
{
    QElapsedTimer clock;
    clock.start();
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 400; height: 800; visible: true
    Material.theme: Material.Dark
    header: ToolBar { Label { text: "Quillora"; anchors.centerIn: parent } }
    Label { anchors.centerIn: parent; text: "Hola" }
})");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window || !waitForFrame(window))
        return 1;
    const double firstFrame = clock.nsecsElapsed() / 1e6;
    QTest::qWait(300);
    std::printf("first_frame_ms %.1f rss_kb %ld\n", firstFrame, residentKb());
    return 0;
}

// What building the app costs on its own, before any screen.
int runProbe()
{
    QTemporaryDir root;
    Config config = Config::underRoot(root.path(), QUrl(), QUrl());
    config.audioOutput = QStringLiteral("null");
    QElapsedTimer clock;
    clock.start();
    AppRoot app(config);
    std::printf("app_ms %.1f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}

int runApp()
{
    FixtureServer server;
    if (!server.start())
        return 1;
    QElapsedTimer clock;
    clock.start();
    AppUnderTest app(server.baseUrl());
    QQuickWindow* window = app.load(QSize(400, 800));
    if (!window || !waitForFrame(window))
        return 1;
    const double firstFrame = clock.nsecsElapsed() / 1e6;
    // Then until the popular row, filled from the fixture catalogue, is on screen.
    QQuickItem* row = nullptr;
    if (!QTest::qWaitFor(
            [&] { return shown(row = findItem(window->contentItem(), QStringLiteral("popularRow"))); },
            10000))
        return 1;
    waitForFrame(window);
    const double withCatalogue = clock.nsecsElapsed() / 1e6;
    QTest::qWait(300);
    std::printf("first_frame_ms %.1f catalogue_frame_ms %.1f rss_kb %ld\n", firstFrame, withCatalogue,
                residentKb());
    return 0;
}

int runScroll()
{
    FixtureServer::Options options;
    options.extraBooks = 1000;
    FixtureServer server(options);
    if (!server.start())
        return 1;
    AppUnderTest app(server.baseUrl());
    QQuickWindow* window = app.load(QSize(400, 800));
    if (!window || !waitForFrame(window))
        return 1;
    evaluate(window, QStringLiteral("navigation.currentItem.currentIndex = 1"));
    // LibriVox listings carry cover addresses; load pages until 1,000 books are in the list.
    auto loaded = [&] {
        return !evaluate(window, "Catalog.state.isLoading || Catalog.state.isLoadingMore").toBool();
    };
    if (!QTest::qWaitFor(loaded, 10000))
        return 1;
    evaluate(window, QStringLiteral("Catalog.toggleSpanishOnly()"));
    while (evaluate(window, "Catalog.books.count").toInt() < 1000) {
        if (!QTest::qWaitFor(loaded, 10000) || !evaluate(window, "Catalog.state.hasMore").toBool())
            break;
        evaluate(window, QStringLiteral("Catalog.fetchMore()"));
        QTest::qWait(1);
    }
    const int books = evaluate(window, "Catalog.books.count").toInt();
    QQuickItem* list = findItem(window->contentItem(), QStringLiteral("resultList"));
    if (!list)
        return 1;

    // One frame per step of 40 pixels, the frame being rendered and read back in full.
    QList<double> frames;
    const double end = list->property("contentHeight").toReal() - list->height();
    for (double y = 0; y < end && frames.size() < 2000; y += 40) {
        list->setProperty("contentY", y);
        QElapsedTimer frame;
        frame.start();
        window->grabWindow();
        frames << frame.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        // The rows scrolled out are deleted later, as the event loop would delete them; without this
        // they pile up and the memory figure after scrolling counts them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (double f : frames)
        sum += f;
    // Covers have arrived for the cards on screen.
    QTest::qWait(1000);
    window->grabWindow();
    std::printf("books %d frames %lld mean_ms %.2f p95_ms %.2f max_ms %.2f rss_kb %ld\n", books,
                qlonglong(frames.size()), frames.isEmpty() ? 0 : sum / frames.size(),
                frames.isEmpty() ? 0 : frames.at(int(frames.size() * 0.95)),
                frames.isEmpty() ? 0 : frames.last(), residentKb());
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QMap<QString, double> runChild(const QString& mode)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(120000);
    QMap<QString, double> figures;
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    for (int i = 0; i + 1 < words.size(); i += 2)
        figures[QString::fromLatin1(words[i])] = words[i + 1].toDouble();
    return figures;
}

// One process started on `display`: exec until its first window is mapped, the shared libraries
// mapped by then, and its resident memory after 5 s of doing nothing.
struct WindowStart {
    double mappedMs = -1;
    double runMs = -1; // CPU time until then, all threads
    QSize size;        // after the 5 s

    long rssKb = -1;
    QStringList libraries;
};

WindowStart startOnDisplay(const XDisplay& display, const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment)
{
    WindowStart result;
    MapWatch watch(display.name());
    if (!watch.isValid())
        return result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (process.waitForStarted(60000) && watch.waitForMap(60000)) {
        result.mappedMs = clock.nsecsElapsed() / 1e6;
        result.runMs = proc::runTimeMs(process.processId());
        result.libraries = proc::sharedLibraries(process.processId());
        QTest::qWait(5000);
        result.rssKb = proc::statusField(process.processId(), "VmRSS");
        result.size = watch.windowSize();
    }
    proc::stop(process);
    return result;
}

QString verdict(double ratio, double goal)
{
    return QStringLiteral("goal <= %1x: %2").arg(goal, 0, 'f', 2).arg(ratio <= goal ? "met" : "MISSED");
}

int runOnX11(int runs, const QString& appPath)
{
    XDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    PrivateBus bus;
    FixtureServer server;
    if (!server.start())
        return 1;
    QTemporaryDir runtime;
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!bus.address().isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("QUILLORA_LIBRIVOX_URL"), server.baseUrl().toString());
    environment.insert(QStringLiteral("QUILLORA_ARCHIVE_URL"), server.baseUrl().toString());
    environment.insert(QStringLiteral("QUILLORA_AUDIO_OUTPUT"), QStringLiteral("null"));

    QList<double> minimalMapped, appMapped, pairRatios, minimalRun, appRun, minimalRss, appRss;
    // The app draws with Qt Quick's software renderer where OpenGL is software, as it is here: the
    // minimal window drawn that way too is shown beside the goal's comparison, for what it is.
    QList<double> softwareMapped, softwareRss;
    QProcessEnvironment softwareEnvironment = environment;
    softwareEnvironment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QStringList minimalLibraries, appLibraries;
    QSize appSize;
    for (int i = 0; i < runs; ++i) {
        // A fresh data folder each time, as at a first start.
        QTemporaryDir data;
        QProcessEnvironment appEnvironment = environment;
        appEnvironment.insert(QStringLiteral("QUILLORA_DATA_DIR"), data.path());
        const WindowStart app = startOnDisplay(display, appPath, {}, appEnvironment);
        // The same size as the app's window has settled at (it may be placed anew once shown).
        const WindowStart minimal = startOnDisplay(
            display, QStringLiteral(MINIMAL_WINDOW_PATH),
            {QString::number(app.size.width()), QString::number(app.size.height())}, environment);
        const WindowStart software = startOnDisplay(
            display, QStringLiteral(MINIMAL_WINDOW_PATH),
            {QString::number(app.size.width()), QString::number(app.size.height())}, softwareEnvironment);
        if (minimal.mappedMs < 0 || app.mappedMs < 0 || software.mappedMs < 0) {
            std::fprintf(stderr, "a window was not mapped within 60 s\n");
            return 1;
        }
        minimalMapped << minimal.mappedMs;
        appMapped << app.mappedMs;
        pairRatios << app.mappedMs / minimal.mappedMs;
        minimalRun << minimal.runMs;
        appRun << app.runMs;
        minimalRss << double(minimal.rssKb);
        softwareMapped << software.mappedMs;
        softwareRss << double(software.rssKb);
        appRss << double(app.rssKb);
        minimalLibraries = minimal.libraries;
        appSize = app.size;
        appLibraries = app.libraries;
    }
    const double mappedRatio = median(appMapped) / median(minimalMapped);
    const double rssRatio = median(appRss) / median(minimalRss);
    std::printf("on Xvfb (windows of %d x %d), exec to the first window mapped, median of %d alternating "
                "runs each:\n",
                appSize.width(), appSize.height(), runs);
    std::printf("  minimal window  %7.1f ms (CPU %6.1f ms)   RSS after 5 s idle %6.0f kB   %3lld shared "
                "libraries\n",
                median(minimalMapped), median(minimalRun), median(minimalRss),
                qlonglong(minimalLibraries.size()));
    std::printf("  Quillora        %7.1f ms (CPU %6.1f ms)   RSS after 5 s idle %6.0f kB   %3lld shared "
                "libraries\n",
                median(appMapped), median(appRun), median(appRss), qlonglong(appLibraries.size()));
    std::printf("  minimal window, software renderer (reference)  %7.1f ms   RSS after 5 s idle %6.0f kB\n",
                median(softwareMapped), median(softwareRss));
    std::printf("  time %.3fx the minimal window (pair by pair %.3fx), %s\n", mappedRatio, median(pairRatios),
                qPrintable(verdict(mappedRatio, 1.15)));
    std::printf("  CPU until mapped %.3fx the minimal window's\n", median(appRun) / median(minimalRun));
    std::printf("  RSS  %.3fx the minimal window, %s\n", rssRatio, qPrintable(verdict(rssRatio, 1.2)));
    std::printf("  against the minimal window on the software renderer: time %.3fx, RSS %.3fx\n",
                median(appMapped) / median(softwareMapped), median(appRss) / median(softwareRss));
    const QSet<QString> minimalSet(minimalLibraries.begin(), minimalLibraries.end());
    QStringList extra;
    for (const QString& library : std::as_const(appLibraries))
        if (!minimalSet.contains(library))
            extra << QFileInfo(library).fileName();
    std::printf("  mapped by the app at its first window, not by the minimal one (%lld):\n    %s\n",
                qlonglong(extra.size()), qPrintable(extra.join(QLatin1Char(' '))));
    return 0;
}

int runSummary()
{
    if (runOnX11(11, QStringLiteral(QUILLORA_APP_PATH)) != 0)
        return 1;
    const int runs = 5;
    QList<double> minimalFrame, appFrame, catalogueFrame, minimalRss, appRss;
    for (int i = 0; i < runs; ++i) {
        const auto minimal = runChild(QStringLiteral("minimal"));
        const auto app = runChild(QStringLiteral("app"));
        minimalFrame << minimal.value("first_frame_ms");
        minimalRss << minimal.value("rss_kb");
        appFrame << app.value("first_frame_ms");
        catalogueFrame << app.value("catalogue_frame_ms");
        appRss << app.value("rss_kb");
    }
    std::printf("start-up to first frame, median of %d processes:\n", runs);
    std::printf("  minimal window       %7.1f ms   RSS %6.0f kB\n", median(minimalFrame), median(minimalRss));
    std::printf("  Quillora shell       %7.1f ms   RSS %6.0f kB   (%.2fx the minimal window)\n",
                median(appFrame), median(appRss), median(appFrame) / median(minimalFrame));
    std::printf("  with the catalogue   %7.1f ms\n", median(catalogueFrame));
    const auto scroll = runChild(QStringLiteral("scroll"));
    std::printf("explore list, %g books with covers, %g frames of 40 px:\n", scroll.value("books"),
                scroll.value("frames"));
    std::printf("  frame mean %.2f ms, p95 %.2f ms, max %.2f ms; RSS %.0f kB (%.2fx the minimal window)\n",
                scroll.value("mean_ms"), scroll.value("p95_ms"), scroll.value("max_ms"),
                scroll.value("rss_kb"), scroll.value("rss_kb") / median(minimalRss));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("minimal"))
        return runMinimal();
    if (mode == QLatin1String("app"))
        return runApp();
    if (mode == QLatin1String("probe"))
        return runProbe();
    if (mode == QLatin1String("scroll"))
        return runScroll();
    if (mode == QLatin1String("x11"))
        return runOnX11(argc > 2 ? std::max(1, QString::fromLatin1(argv[2]).toInt()) : 11,
                        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QUILLORA_APP_PATH));
    return runSummary();
}
