// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening a book of many chapters: its page (phone and wide layouts) and then the player with it, in
// the app's own QML. Each size runs in a process of its own, so its memory is its own.
#include "app/app_root.h"
#include "app/book.h"
#include "qml_test_app.h"
#include "records/audiobook.h"
#include "records/chapter.h"
#include "services/audio_service.h"
#include "test_http_server.h"
#include "x_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

long residentKb()
{
    return proc::statusField(QCoreApplication::applicationPid(), "VmRSS");
}

// The LibriVox answer of a book of `count` sections.
QByteArray sectionsAnswer(int count, const QString& base)
{
    QByteArrayList sections;
    sections.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        sections << "{\"id\":\"" + n + "\",\"section_number\":\"" + n + "\",\"title\":\"Capítulo " + n +
                        "\",\"playtime\":\"" + QByteArray::number(600 + i % 300) + "\",\"listen_url\":\"" +
                        base.toLatin1() + "/audio/" + n + ".mp3\"}";
    }
    return "{\"sections\":[" + sections.join(',') + "]}";
}

// Frames drawn back to back while something happens: the longest of them after the first.
class FrameWatch {
public:
    explicit FrameWatch(QQuickWindow* window)
        : m_window(window)
    {
        m_connection = QObject::connect(window, &QQuickWindow::frameSwapped, [this] {
            if (m_clock.isValid())
                m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
            m_clock.start();
            ++m_frames;
            m_window->update();
        });
        window->update();
    }
    ~FrameWatch() { QObject::disconnect(m_connection); }
    double longestMs() const { return m_longest; }
    int frames() const { return m_frames; }

private:
    QQuickWindow* m_window;
    QMetaObject::Connection m_connection;
    QElapsedTimer m_clock;
    double m_longest = 0;
    int m_frames = 0;
};

int runOne(int count, bool wide)
{
    TestHttpServer server;
    FakeCatalogue catalogue(server);
    const QByteArray answer = sectionsAnswer(count, server.baseUrl().toString());
    // Answered after the page's first frame, so the frames measured are those of the chapters arriving.
    TestResponse chaptersAnswer = TestResponse::json(answer);
    chaptersAnswer.delayMs = 1000;
    server.route("/api/feed/audiotracks", chaptersAnswer);
    QmlTestApp app(server.baseUrl());
    if (!app.load(wide ? QSize(1280, 800) : QSize(400, 800)))
        return 1;
    QQuickWindow* window = app.window();
    QTest::qWait(500);
    const long before = residentKb();

    Audiobook fields;
    fields.id = QStringLiteral("1");
    fields.title = QStringLiteral("Un libro largo");
    fields.coverUrl = QString();
    const AudiobookPtr book = makeAudiobook(fields);

    double openMs = 0;
    double scrollMs = 0;
    double playerMs = 0;
    {
        QElapsedTimer opening;
        opening.start();
        app.openBook(Book(book));
        if (!QTest::qWaitFor([&] { return app.find(QStringLiteral("chapterLoading"), true) != nullptr; },
                             60000))
            return 1;
        QTest::qWait(300); // the page's own first frames and its slide in
        FrameWatch watch(window);
        const auto rows = [&] { return !app.findAll(QStringLiteral("chapterRow"), true).isEmpty(); };
        if (!QTest::qWaitFor(rows, 60000))
            return 1;
        openMs = opening.nsecsElapsed() / 1e6;
        QTest::qWait(500);
        const double stall = watch.longestMs();
        // Scrolling the main column from top to bottom in 100 steps.
        QQuickItem* list = app.find(QStringLiteral("detailChapters"));
        const double end = list->property("contentHeight").toReal() - list->height();
        for (int step = 0; step <= 100; ++step) {
            list->setProperty("contentY", -list->property("topMargin").toReal() + end * step / 100);
            QTest::qWait(5);
        }
        scrollMs = watch.longestMs();
        std::printf("stall_ms %.1f ", stall);
    }
    const long withPage = residentKb();
    {
        // The book put in the player (without loading the engine) and the player opened.
        FrameWatch watch(window);
        ChapterList chapters = app.app().lookups().chapters(book)->value().value_or(ChapterList());
        app.app().audioPlayerService().restoreBook(book, chapters, count / 2, std::chrono::seconds(1), {});
        QMetaObject::invokeMethod(app.navigation(), "openPlayer");
        const auto rows = [&] {
            QQuickItem* list = app.find(QStringLiteral("playerChapters"), true);
            return list && !QmlTestApp::findAllIn(list, QStringLiteral("chapterRow"), true).isEmpty();
        };
        if (!QTest::qWaitFor(rows, 60000))
            return 1;
        QTest::qWait(500);
        playerMs = watch.longestMs();
    }
    std::printf("chapters %d open_ms %.1f scroll_stall_ms %.1f player_stall_ms %.1f rss_growth_kb %ld "
                "rss_kb %ld\n",
                count, openMs, scrollMs, playerMs, withPage - before, residentKb());
    return 0;
}

int runSummary(const QString& self)
{
    for (const bool wide : {false, true}) {
        for (const int count : {30, 10000}) {
            QProcess one;
            one.start(self,
                      {QString::number(count), wide ? QStringLiteral("wide") : QStringLiteral("phone")});
            if (!one.waitForFinished(180000) || one.exitCode() != 0)
                return 1;
            std::printf("%s %s", wide ? "wide " : "phone", one.readAllStandardOutput().constData());
        }
    }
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
    if (argc > 2)
        return runOne(QString::fromLatin1(argv[1]).toInt(), QByteArray(argv[2]) == "wide");
    return runSummary(QCoreApplication::applicationFilePath());
}
