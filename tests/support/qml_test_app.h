// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_root.h"
#include "app/book.h"
#include "app/config.h"

#include <QList>
#include <QPointF>
#include <QQmlError>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

class InterfaceLanguage;
class QQmlApplicationEngine;
class TestHttpServer;
struct TestRequest;
struct TestResponse;
class QQuickWindow;
class CoverNetworkFactory;
class RequestWatch;
class WindowPlacement;

// The whole UI for a screen test: an app whose catalogue addresses are `serverUrl`
// (folders in a temporary directory), in the interface language its preferences hold, the Material style, the
// cover image factory, and QuilloraApp.qml loaded into an offscreen window. Items are found by objectName in
// the window's item tree, so delegates and loaded items are found too.
class QmlTestApp {
public:
    explicit QmlTestApp(const QUrl& serverUrl, const std::function<void(Config&)>& adjust = {});
    ~QmlTestApp();

    QmlTestApp(const QmlTestApp&) = delete;
    QmlTestApp& operator=(const QmlTestApp&) = delete;

    // Loads the app into a window of `size`, shows it and waits for its first frame.
    // False when loading failed; errors() tells why.
    bool load(QSize size = QSize(400, 800));
    // Loads the app the way the program starts it: the window made at the place that WindowPlacement
    // reads from the app's preferences for the primary screen, then placed and followed.
    bool loadPlaced();
    // Loads QML text whose root is a Window (for testing one widget on its own) the same way.
    bool loadQml(const QByteArray& source, QSize size = QSize(400, 800));

    AppRoot& app() { return *m_app; }
    // The Navigation object through which the screens open and close pages.
    QObject* navigation();
    // Opens the book's detail page, as a tap on its card does.
    void openBook(const Book& book);
    QQmlApplicationEngine& engine() { return *m_engine; }
    QQuickWindow* window() const { return m_window; }
    QString rootDir() const { return m_dir.path(); }

    // QML errors and warnings reported since the engine was made.
    const QList<QQmlError>& errors() const { return m_errors; }
    QString errorText() const;

    // Evaluates a JavaScript expression in the root object's context, where the app's singletons
    // (Catalog, Player, Favorites, ...) and the root's functions are in scope.
    QVariant evaluate(const QString& expression);

    // Resizes the window and lets the layout settle.
    void resize(QSize size);

    // Every item with that objectName, in tree order; `visibleOnly` keeps items shown on screen
    // (the item and all its ancestors visible).
    QList<QQuickItem*> findAll(const QString& objectName, bool visibleOnly = false) const;
    // The first such item, or null.
    QQuickItem* find(const QString& objectName, bool visibleOnly = false) const;
    // Every such item below `under` (itself included), in tree order.
    static QList<QQuickItem*> findAllIn(QQuickItem* under, const QString& objectName,
                                        bool visibleOnly = false);
    // The first such item below `under`.
    static QQuickItem* findIn(QQuickItem* under, const QString& objectName, bool visibleOnly = false);
    // What a screen reader reads as the item's name: its `Accessible.name`, or what Qt derives for it.
    static QString accessibleName(QQuickItem* item);
    // Every shown item a screen reader knows by `name`, in tree order; the first of them, or null.
    QList<QQuickItem*> findAllNamed(const QString& name) const;
    QQuickItem* findNamed(const QString& name) const;
    // The items Tab gives the focus to, in order, from the one after the focused item (or from the
    // window's start) until the focus comes back round; at most `limit` presses.
    QList<QQuickItem*> focusChain(int limit = 100);

    // In a list of chapter rows, the index of the one marked current: -1 when none is, -2 when more
    // than one is.
    static int markedRow(const QList<QQuickItem*>& rows);
    static bool isShown(const QQuickItem* item);

    // Mouse actions at an item's centre (or at `point` in its coordinates).
    void click(QQuickItem* item, QPointF point = QPointF(-1, -1));
    // Drags from `from` by `delta` (window coordinates) in small steps, as a finger would.
    void drag(QPointF from, QPointF delta, int steps = 12);
    // A right-button click at the item's centre (or at `point` in its coordinates).
    void rightClick(QQuickItem* item, QPointF point = QPointF(-1, -1));
    // One turn of the mouse wheel over the item's centre: `angle` in eighths of a degree (120 a notch),
    // or a touchpad's `pixels` when given.
    void wheel(QQuickItem* item, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QPoint pixels = QPoint());

    // Waits until the window has drawn a frame (and a little more, for what that frame started).
    void waitForFrame();

    // Types text into the focused item; `enter` presses Return afterwards.
    void type(const QString& text, bool enter = false);

    // Processes events until `condition` holds or `timeoutMs` passes.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Delivers what is already queued (Qt.callLater calls, queued signals) and what that delivery
    // queues in turn, a few rounds deep, without waiting for timers or the network.
    static void deliverQueued();

    // Requests the app has made on its own network manager (catalogue, item metadata, downloads;
    // covers and audio streams go elsewhere). A request counts the moment the app makes it, before
    // the server sees it, so a check right after an action tells whether the action asked for one.
    int requestsMade() const;
    // Requests to `path` on that manager whose answers have arrived. What awaits an answer resumes
    // through queued calls: once the count shows, deliverQueued() lets it run to its end.
    int answeredTo(const QByteArray& path) const;

private:
    void makeEngine();
    bool show(QObject* root, QSize size);

    QTemporaryDir m_dir;
    // The language stored in the app's preferences, installed as the program does before its root.
    std::unique_ptr<InterfaceLanguage> m_language;
    std::unique_ptr<AppRoot> m_app;
    std::unique_ptr<RequestWatch> m_requests;
    std::unique_ptr<CoverNetworkFactory> m_coverFactory;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<WindowPlacement> m_placement;
    QQuickWindow* m_window = nullptr;
    QList<QQmlError> m_errors;
};

// Answers the catalogue requests of the home and explore screens on a TestHttpServer: Internet
// Archive searches ("/advancedsearch.php"), LibriVox title and genre listings, and the LibriVox
// recent books. Books are numbered in listing order: "Libro 1", "Libro 2", ...
class FakeCatalogue {
public:
    explicit FakeCatalogue(TestHttpServer& server);

    // Books on each page of a listing (Archive pages or LibriVox offsets alike); pages past the
    // list are empty.
    QList<int> pageSizes{50};
    int recentCount = 3;
    int listingStatus = 200; // status of searches and listings
    int recentStatus = 200;
    bool recentMalformed = false; // the recent books answer is not JSON
    bool hangListings = false;    // listings never answer
    int recentDelayMs = 0;

    // Requests of each kind so far.
    int listingRequests() const;
    int recentRequests() const;
    QList<TestRequest> listings() const;

private:
    TestResponse answer(const TestRequest& request) const;

    TestHttpServer& m_server;
};
