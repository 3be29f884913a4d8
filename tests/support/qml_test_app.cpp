// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qml_test_app.h"

#include "app/cover_network_factory.h"
#include "app/interface_language.h"
#include "app/window_placement.h"
#include "test_http_server.h"

#include <QAccessible>
#include <QChildEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>
#include <QWheelEvent>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>

namespace {
void prepareProcess()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The software renderer draws the same on every machine, with or without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

// Watches a network manager: every object it adopts while it is being made, kept to be told apart
// later (a reply is not yet one when it is adopted), and the address of every answer taken in.
class RequestWatch : public QObject {
public:
    explicit RequestWatch(QNetworkAccessManager& network)
    {
        network.installEventFilter(this);
        connect(&network, &QNetworkAccessManager::finished, this,
                [this](QNetworkReply* reply) { answered << reply->request().url(); });
    }

    int made() const
    {
        // A child gone since is a reply that ended: the manager keeps its other children.
        int count = 0;
        for (const QPointer<QObject>& child : adopted)
            count += !child || qobject_cast<QNetworkReply*>(child) ? 1 : 0;
        return count;
    }

    QList<QPointer<QObject>> adopted;
    QList<QUrl> answered;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            adopted << static_cast<QChildEvent*>(event)->child();
        return QObject::eventFilter(watched, event);
    }
};

namespace {
void collect(QQuickItem* item, const QString& name, bool visibleOnly, QList<QQuickItem*>& found)
{
    if (visibleOnly && !item->isVisible())
        return;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, visibleOnly, found);
}
} // namespace

QmlTestApp::QmlTestApp(const QUrl& serverUrl, const std::function<void(Config&)>& adjust)
{
    prepareProcess();
    Config config = Config::underRoot(m_dir.path(), serverUrl, serverUrl);
    config.audioOutput = QStringLiteral("null");
    if (adjust)
        adjust(config);
    m_language =
        std::make_unique<InterfaceLanguage>(InterfaceLanguage::stored(Preferences(config.preferencesPath)));
    m_app = std::make_unique<AppRoot>(config);
    m_requests = std::make_unique<RequestWatch>(m_app->network());
    m_coverFactory = std::make_unique<CoverNetworkFactory>(m_app->coverCache());
}

QmlTestApp::~QmlTestApp()
{
    // The window and every QML object go before the app whose objects they show.
    m_placement.reset();
    m_engine.reset();
    m_requests.reset();
    m_app.reset();
    m_language.reset();
}

bool QmlTestApp::load(QSize size)
{
    makeEngine();
    // The window starts at the size asked for, so a wide window never builds the narrow layout first.
    m_engine->setInitialProperties(
        {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
    return show(m_engine->rootObjects().isEmpty() ? nullptr : m_engine->rootObjects().constFirst(), size);
}

bool QmlTestApp::loadPlaced()
{
    makeEngine();
    m_placement = std::make_unique<WindowPlacement>(m_app->preferences(), QGuiApplication::primaryScreen());
    m_engine->setInitialProperties(m_placement->initialProperties());
    m_engine->load(QUrl(QStringLiteral("qrc:/Quillora/qml/QuilloraApp.qml")));
    m_window = m_engine->rootObjects().isEmpty()
                   ? nullptr
                   : qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    if (!m_window)
        return false;
    m_placement->place(*m_window);
    return QTest::qWaitForWindowExposed(m_window);
}

bool QmlTestApp::loadQml(const QByteArray& source, QSize size)
{
    makeEngine();
    m_engine->loadData(source, QUrl(QStringLiteral("qrc:/Quillora/qml/TestScene.qml")));
    return show(m_engine->rootObjects().isEmpty() ? nullptr : m_engine->rootObjects().constFirst(), size);
}

void QmlTestApp::makeEngine()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_app->attach(*m_engine);
    m_engine->setNetworkAccessManagerFactory(m_coverFactory.get());
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // A picture the server does not have is an answer the screens handle (they keep the placeholder,
    // which the cover tests check), not a fault of the QML: most tests' servers serve no pictures.
    QObject::connect(
        m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [this](const QList<QQmlError>& warnings) {
            for (const QQmlError& warning : warnings) {
                if (!warning.description().contains(QLatin1String("QQuickImage: Error transferring")))
                    m_errors.append(warning);
            }
        });
}

bool QmlTestApp::show(QObject* root, QSize size)
{
    m_window = qobject_cast<QQuickWindow*>(root);
    if (!m_window)
        return false;
    m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    QTest::qWait(10);
    return true;
}

QString QmlTestApp::errorText() const
{
    QStringList lines;
    for (const QQmlError& error : m_errors)
        lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

QVariant QmlTestApp::evaluate(const QString& expression)
{
    QQmlExpression script(qmlContext(m_window), m_window, expression);
    const QVariant result = script.evaluate();
    if (script.hasError())
        m_errors.append(script.error());
    return result;
}

void QmlTestApp::resize(QSize size)
{
    m_window->resize(size);
    waitFor([&] { return m_window->size() == size; }, 2000);
    QTest::qWait(20);
}

QList<QQuickItem*> QmlTestApp::findAll(const QString& objectName, bool visibleOnly) const
{
    QList<QQuickItem*> found;
    if (m_window)
        collect(m_window->contentItem(), objectName, visibleOnly, found);
    return found;
}

QQuickItem* QmlTestApp::find(const QString& objectName, bool visibleOnly) const
{
    const QList<QQuickItem*> found = findAll(objectName, visibleOnly);
    return found.isEmpty() ? nullptr : found.constFirst();
}

QList<QQuickItem*> QmlTestApp::findAllIn(QQuickItem* under, const QString& objectName, bool visibleOnly)
{
    QList<QQuickItem*> found;
    if (under)
        collect(under, objectName, visibleOnly, found);
    return found;
}

QQuickItem* QmlTestApp::findIn(QQuickItem* under, const QString& objectName, bool visibleOnly)
{
    const QList<QQuickItem*> found = findAllIn(under, objectName, visibleOnly);
    return found.isEmpty() ? nullptr : found.constFirst();
}

QObject* QmlTestApp::navigation()
{
    return evaluate(QStringLiteral("Navigation")).value<QObject*>();
}

void QmlTestApp::openBook(const Book& book)
{
    const QJSValue open =
        evaluate(QStringLiteral("(function (book) { Navigation.openBook(book) })")).value<QJSValue>();
    open.call({m_engine->toScriptValue(book)});
}

QString QmlTestApp::accessibleName(QQuickItem* item)
{
    QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

QList<QQuickItem*> QmlTestApp::findAllNamed(const QString& name) const
{
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (accessibleName(item) == name)
            found.append(item);
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(m_window->contentItem());
    return found;
}

QQuickItem* QmlTestApp::findNamed(const QString& name) const
{
    const QList<QQuickItem*> found = findAllNamed(name);
    return found.isEmpty() ? nullptr : found.constFirst();
}

QList<QQuickItem*> QmlTestApp::focusChain(int limit)
{
    QList<QQuickItem*> chain;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        QQuickItem* focused = m_window->activeFocusItem();
        if (!focused || focused == m_window->contentItem() || chain.contains(focused))
            break;
        chain.append(focused);
    }
    return chain;
}

int QmlTestApp::markedRow(const QList<QQuickItem*>& rows)
{
    int marked = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i)->property("current").toBool())
            marked = marked == -1 ? i : -2;
    return marked;
}

bool QmlTestApp::isShown(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible())
            return false;
    return item != nullptr;
}

// Scrolls the flickables that hold `item` until the point of it is inside each of them, as a user
// scrolls to what they want to press.
static void scrollIntoView(QQuickItem* item, QPointF point)
{
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable"))
            continue;
        const double y = item->mapToItem(at, point).y();
        const double contentY = at->property("contentY").toDouble();
        const double maximum = std::max(0.0, at->property("contentHeight").toDouble() - at->height());
        if (y < 0 || y > at->height())
            at->setProperty("contentY", std::clamp(contentY + y - at->height() / 2, 0.0, maximum));
    }
}

void QmlTestApp::click(QQuickItem* item, QPointF point)
{
    if (point.x() < 0)
        point = QPointF(item->width() / 2, item->height() / 2);
    scrollIntoView(item, point);
    const QPoint at = item->mapToScene(point).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(10);
}

void QmlTestApp::rightClick(QQuickItem* item, QPointF point)
{
    if (point.x() < 0)
        point = QPointF(item->width() / 2, item->height() / 2);
    scrollIntoView(item, point);
    QTest::mouseClick(m_window, Qt::RightButton, Qt::NoModifier, item->mapToScene(point).toPoint());
    QTest::qWait(10);
}

void QmlTestApp::wheel(QQuickItem* item, QPoint angle, Qt::KeyboardModifiers modifiers, QPoint pixels)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, m_window->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_window, &event);
    QTest::qWait(10);
}

void QmlTestApp::waitForFrame()
{
    bool drawn = false;
    const QMetaObject::Connection connection =
        QObject::connect(m_window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    m_window->update();
    if (!QTest::qWaitFor([&] { return drawn; }, 30000))
        qWarning("no frame was drawn");
    QObject::disconnect(connection);
    QTest::qWait(30);
}

void QmlTestApp::drag(QPointF from, QPointF delta, int steps)
{
    waitForFrame();
    const QPoint start = from.toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + delta * (double(i) / steps);
        QTest::mouseMove(m_window, at.toPoint(), 16);
    }
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, (from + delta).toPoint(), 16);
    QTest::qWait(10);
}

void QmlTestApp::type(const QString& text, bool enter)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, c, Qt::NoModifier);
    if (enter)
        QTest::keyClick(m_window, Qt::Key_Return);
}

bool QmlTestApp::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void QmlTestApp::deliverQueued()
{
    // Each round delivers what the round before queued: a Qt.callLater inside a Qt.callLater, or a
    // coroutine resumed after an answer (each wait resumes through a queued call) that awaits again.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents();
}

int QmlTestApp::requestsMade() const
{
    return m_requests->made();
}

int QmlTestApp::answeredTo(const QByteArray& path) const
{
    int count = 0;
    for (const QUrl& url : m_requests->answered)
        count += url.path().toUtf8() == path ? 1 : 0;
    return count;
}

namespace {
bool isRecent(const TestRequest& request)
{
    return request.path == "/api/feed/audiobooks" && request.query.startsWith("since=");
}

bool isListing(const TestRequest& request)
{
    return request.path == "/advancedsearch.php" || request.path.startsWith("/api/feed/audiobooks/title/") ||
           request.path.startsWith("/api/feed/audiobooks/genre/");
}

QByteArray number(qsizetype value)
{
    return QByteArray::number(qlonglong(value));
}
} // namespace

FakeCatalogue::FakeCatalogue(TestHttpServer& server)
    : m_server(server)
{
    m_server.fallback([this](const TestRequest& request) { return answer(request); });
}

TestResponse FakeCatalogue::answer(const TestRequest& request) const
{
    if (isRecent(request)) {
        QByteArrayList books;
        for (int i = 1; i <= recentCount; ++i)
            books << "{\"id\":\"" + number(9000 + i) + "\",\"title\":\"Reciente " + number(i) + "\"}";
        TestResponse response = TestResponse::json("{\"books\":[" + books.join(',') + "]}", recentStatus);
        if (recentMalformed)
            response.body = "<html>no es JSON</html>";
        response.delayMs = recentDelayMs;
        return response;
    }
    if (!isListing(request))
        return TestResponse::json("{}", 404);
    TestResponse response;
    response.hang = hangListings;
    response.status = listingStatus;
    const QUrlQuery query(QString::fromLatin1(request.query));
    const bool archive = request.path == "/advancedsearch.php";
    // Which page: the Archive's page number, or LibriVox's offset in pages of 50.
    int page =
        archive ? query.queryItemValue("page").toInt() - 1 : query.queryItemValue("offset").toInt() / 50;
    int first = 0;
    for (int p = 0; p < page && p < pageSizes.size(); ++p)
        first += pageSizes.at(p);
    const int count = page < pageSizes.size() ? pageSizes.at(page) : 0;
    QByteArrayList books;
    for (int i = first + 1; i <= first + count; ++i) {
        if (archive)
            books << "{\"identifier\":\"libro_" + number(i) + "\",\"title\":\"Libro " + number(i) +
                         "\",\"creator\":\"Autor " + number(i) + "\",\"language\":\"spa\"}";
        else
            books << "{\"id\":\"" + number(i) + "\",\"title\":\"Libro " + number(i) + "\"}";
    }
    response.body = archive ? "{\"response\":{\"docs\":[" + books.join(',') + "]}}"
                            : "{\"books\":[" + books.join(',') + "]}";
    return response;
}

int FakeCatalogue::listingRequests() const
{
    return int(listings().size());
}

int FakeCatalogue::recentRequests() const
{
    int count = 0;
    for (const TestRequest& request : m_server.requests())
        count += isRecent(request) ? 1 : 0;
    return count;
}

QList<TestRequest> FakeCatalogue::listings() const
{
    QList<TestRequest> found;
    for (const TestRequest& request : m_server.requests())
        if (isListing(request))
            found << request;
    return found;
}
