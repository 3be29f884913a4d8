// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book.h"
#include "app/chapter_list_model.h"
#include "app/player.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "services/audio_service.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// The player page alone on a navigation stack, as the app pushes it.
const QByteArray playerScene = R"(
import QtQuick
import QtQuick.Controls
import Quillora

ApplicationWindow {
    property int backCount: 0
    Connections {
        target: Navigation
        function onBackRequested() { backCount++ }
    }
    StackView {
        anchors.fill: parent
        initialItem: PlayerPage {}
    }
}
)";

const QByteArray miniPlayerScene = R"(
import QtQuick
import QtQuick.Controls
import Quillora

ApplicationWindow {
    property int taps: 0
    Connections {
        target: Navigation
        function onPlayerRequested() { taps++ }
    }
    Column {
        anchors.bottom: parent.bottom
        width: parent.width
        MiniPlayer { objectName: "bar"; width: parent.width }
    }
}
)";

const QByteArray widgetScene = R"(
import QtQuick
import Quillora

Window {
    color: AppTheme.pageBackground
    Column {
        width: 400
        SeekBar { objectName: "seek"; width: 400 }
        FullPlayerControls { objectName: "controls"; width: 400 }
        ChapterList { objectName: "list"; width: 400; height: 400 }
    }
}
)";

Chapter chapter(QString title, std::optional<qint64> durationSecs = std::nullopt,
                std::optional<qint64> sectionNumber = std::nullopt,
                std::optional<QString> localPath = std::nullopt)
{
    Chapter c;
    c.id = title;
    c.title = std::move(title);
    c.durationSecs = durationSecs;
    c.sectionNumber = sectionNumber;
    c.localPath = std::move(localPath);
    return c;
}

AudiobookPtr book(std::optional<QString> author = QStringLiteral("Benito Pérez Galdós"),
                  std::optional<QString> cover = std::nullopt)
{
    Audiobook fields;
    fields.id = QStringLiteral("52");
    fields.title = QStringLiteral("Marianela");
    fields.author = std::move(author);
    fields.coverUrl = std::move(cover);
    return makeAudiobook(fields);
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QList<QQuickItem*> rowsOf(QmlTestApp& app, const QString& listName)
{
    return QmlTestApp::findAllIn(app.find(listName), QStringLiteral("chapterRow"));
}

} // namespace

class PlayerScreenTest : public QObject {
    Q_OBJECT

private:
    // Starts `chapters` of `record` in the app's player and waits for it to play.
    static void play(QmlTestApp& app, const AudiobookPtr& record, const ChapterList& chapters, int start = -1)
    {
        syncWait(app.app().player().playBook(record, chapters,
                                             start >= 0 ? std::optional<int>(start) : std::nullopt),
                 std::chrono::seconds(20));
    }

    static qint64 positionMs(QmlTestApp& app) { return app.app().audioPlayerService().positionMs(); }

    // The position once the paused engine has stopped moving (every seek landed).
    static qint64 settledPosition(QmlTestApp& app)
    {
        qint64 last = -1;
        for (int i = 0; i < 100; ++i) {
            // Stillness takes time to see: the engine tells no "seek landed" apart from a position.
            QTest::qWait(50);
            const qint64 now = positionMs(app);
            if (now == last)
                break;
            last = now;
        }
        return last;
    }

    // Runs `press` and checks that the paused engine moved by `deltaMs` (the engine lands within a
    // fraction of a second of a target).
    static bool movesBy(QmlTestApp& app, qint64 deltaMs, const std::function<void()>& press)
    {
        const qint64 before = settledPosition(app);
        press();
        const qint64 after = settledPosition(app);
        if (std::abs(after - before - deltaMs) < 500)
            return true;
        qWarning("moved from %lld to %lld, expected a move of %lld", before, after, deltaMs);
        return false;
    }

private slots:
    void seekBarWithoutDurationIsDisabledAtZero()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(widgetScene), qPrintable(app.errorText()));
        QQuickItem* slider = app.find("seekSlider");
        QCOMPARE(slider->property("enabled").toBool(), false);
        QCOMPARE(slider->property("value").toDouble(), 0.0);
        QCOMPARE(slider->property("to").toDouble(), 1.0);
        QCOMPARE(textOf(app.find("elapsedTime")), QStringLiteral("00:00"));
        QCOMPARE(textOf(app.find("totalTime")), QStringLiteral("00:00"));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void seekBarFollowsAndSeeksTheService()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(widgetScene), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {70}));
        app.app().audioPlayerService().pause();
        QQuickItem* slider = app.find("seekSlider");
        QVERIFY(QmlTestApp::waitFor([&] { return slider->property("enabled").toBool(); }));
        QCOMPARE(slider->property("to").toDouble(), 70000.0);
        QCOMPARE(textOf(app.find("totalTime")), QStringLiteral("01:10"));

        // A click at three quarters of the track seeks there, and the labels follow the service.
        const double left = slider->property("leftPadding").toDouble();
        const double track = slider->property("availableWidth").toDouble();
        app.click(slider, QPointF(left + track * 0.75, slider->height() / 2));
        QVERIFY(QmlTestApp::waitFor([&] { return std::abs(positionMs(app) - 52500) < 1500; }));
        QVERIFY(QmlTestApp::waitFor([&] { return textOf(app.find("elapsedTime")).startsWith("00:5"); }));
        QVERIFY(std::abs(slider->property("value").toDouble() - double(positionMs(app))) < 1000);

        // A position reported past the end: the thumb stays at the end, the label shows the position.
        app.app().audioPlayerService().seek(std::chrono::milliseconds(90000));
        QVERIFY(QmlTestApp::waitFor([&] { return positionMs(app) >= 69000; }));
        QCOMPARE(slider->property("value").toDouble(), std::min(70000.0, double(positionMs(app))));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void chapterRowsShowTheirChapter()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(widgetScene), qPrintable(app.errorText()));
        ChapterListModel model;
        model.setChapters({chapter("Prólogo", 754, 7), chapter("Uno"),
                           chapter("Un título tan largo que no cabe en dos líneas de la lista de capítulos "
                                   "ni aunque la ventana fuese mucho más ancha de lo que es",
                                   3605, std::nullopt, QStringLiteral("/tmp/c3.mp3"))});
        QQuickItem* list = app.find("list");
        list->setProperty("chapters", QVariant::fromValue(&model));
        list->setProperty("markedIndex", -1);
        // The rows place their texts when the window next draws.
        app.waitForFrame();

        const QList<QQuickItem*> rows = rowsOf(app, "list");
        QCOMPARE(rows.size(), 3);
        const QStringList numbers{"7", "2", "3"};
        const QStringList durations{"12:34", "", "1:00:05"};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(textOf(QmlTestApp::findIn(rows[i], "chapterNumber")), numbers[i]);
            QQuickItem* duration = QmlTestApp::findIn(rows[i], "chapterDuration");
            QCOMPARE(QmlTestApp::isShown(duration), !durations[i].isEmpty());
            if (!durations[i].isEmpty())
                QCOMPARE(textOf(duration), durations[i]);
            QCOMPARE(QmlTestApp::isShown(QmlTestApp::findIn(rows[i], "chapterDownloaded")), i == 2);
        }
        QQuickItem* longTitle = QmlTestApp::findIn(rows[2], "chapterTitle");
        QCOMPARE(longTitle->property("lineCount").toInt(), 2);
        QVERIFY(longTitle->property("truncated").toBool());

        // No row is marked for -1 or an index outside the list; the marked row follows the owner.
        QCOMPARE(QmlTestApp::markedRow(rows), -1);
        list->setProperty("markedIndex", 5);
        QCOMPARE(QmlTestApp::markedRow(rows), -1);
        list->setProperty("markedIndex", 1);
        QCOMPARE(QmlTestApp::markedRow(rows), 1);

        // Dividers only between rows, and the rows laid out one under the other.
        int dividers = 0;
        for (QQuickItem* divider : app.findAll("chapterDivider"))
            dividers += QmlTestApp::isShown(divider) ? 1 : 0;
        QCOMPARE(dividers, 2);
        double rowsHeight = dividers;
        for (QQuickItem* row : rows)
            rowsHeight += row->height();
        QTRY_COMPARE_WITH_TIMEOUT(list->property("contentHeight").toDouble(), rowsHeight, 30000);

        // A tap reports the row's index and changes nothing by itself.
        QSignalSpy taps(list, SIGNAL(chapterTap(int)));
        app.click(rows[2]);
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().first().toInt(), 2);
        QCOMPARE(QmlTestApp::markedRow(rows), 1);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void withoutBookOnlyTheBareBarAndTheNotice()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene), qPrintable(app.errorText()));
        QVERIFY(QmlTestApp::isShown(app.find("nothingPlaying")));
        QCOMPARE(textOf(app.find("nothingPlaying")), QStringLiteral("No hay nada reproduciéndose"));
        QCOMPARE(textOf(app.find("toolbarTitle")), QString());
        QVERIFY(!app.find("sleepTimerButton", true));
        QVERIFY(!app.find("playPauseButton", true));
        QVERIFY(!app.find("seekSlider", true));
        app.click(app.findNamed("Volver"));
        QCOMPARE(app.window()->property("backCount").toInt(), 1);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void showsTheBookAndFollowsItsChapters()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        // Tall enough for every control and row to be on screen.
        QVERIFY2(app.loadQml(playerScene, QSize(400, 1400)), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {30, 30, 1, 30}), 0);

        QVERIFY(!QmlTestApp::isShown(app.find("nothingPlaying")));
        QCOMPARE(textOf(app.find("toolbarTitle")), QStringLiteral("Marianela"));
        QCOMPARE(textOf(app.find("playerTitle")), QStringLiteral("Capítulo 1"));
        QCOMPARE(textOf(app.find("playerAuthor")), QStringLiteral("Benito Pérez Galdós"));
        // No cover address: the headphones square.
        QVERIFY(QmlTestApp::isShown(QmlTestApp::findIn(app.find("playerCover"), "coverPlaceholder")));
        QList<QQuickItem*> rows = rowsOf(app, "playerChapters");
        QCOMPARE(rows.size(), 4);
        QCOMPARE(QmlTestApp::markedRow(rows), 0);
        QCOMPARE(app.find("playPauseIcon")->property("icon").toString(), QStringLiteral("pause"));

        // A tapped row starts that chapter; title and mark move with it.
        app.click(rows[2]);
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::markedRow(rows) == 2; }));
        QCOMPARE(textOf(app.find("playerTitle")), QStringLiteral("Capítulo 3"));
        QCOMPARE(app.app().audioPlayerService().currentIndex(), 2);

        // The one-second chapter ends and the next one starts by itself.
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::markedRow(rows) == 3; }, 10000));
        QCOMPARE(textOf(app.find("playerTitle")), QStringLiteral("Capítulo 4"));
        // Let the advance finish loading and start the chapter before pausing it.
        AudioPlayerService& service = app.app().audioPlayerService();
        QVERIFY(
            QmlTestApp::waitFor([&] { return service.durationMs() > 20000 && service.positionMs() > 100; }));
        QVERIFY(service.playing());

        // Play/pause toggles the service; its icon and name follow.
        app.click(app.findNamed("Pausa"));
        QVERIFY(QmlTestApp::waitFor([&] { return !app.app().audioPlayerService().playing(); }));
        QCOMPARE(app.find("playPauseIcon")->property("icon").toString(), QStringLiteral("play"));
        QCOMPARE(QmlTestApp::accessibleName(app.find("playPauseButton")), QStringLiteral("Reproducir"));

        // Previous within the first seconds goes back a chapter; next goes forward again.
        app.click(app.findNamed("Capítulo anterior"));
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::markedRow(rows) == 2; }));
        app.click(app.findNamed("Capítulo siguiente"));
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::markedRow(rows) == 3; }));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void bookWithoutAuthorHasNoAuthorLine()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene), qPrintable(app.errorText()));
        play(app, book(std::nullopt), toneChapters(app.rootDir(), {5}));
        QVERIFY(!QmlTestApp::isShown(app.find("playerAuthor")));
        QVERIFY(QmlTestApp::isShown(app.find("playerTitle")));
    }

    void rewindAndForwardMoveFifteenSeconds()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {60}));
        AudioPlayerService& service = app.app().audioPlayerService();
        service.pause();
        service.seek(std::chrono::seconds(20));

        QVERIFY(movesBy(app, 15000, [&] { app.click(app.findNamed("Avanzar 15 segundos")); }));
        QVERIFY(movesBy(app, -15000, [&] { app.click(app.findNamed("Retroceder 15 segundos")); }));
        // The glyphs say the amount the buttons jump.
        for (const char* button : {"forwardButton", "rewindButton"})
            QCOMPARE(QmlTestApp::findIn(app.find(button), "badge")->property("text").toString(),
                     QStringLiteral("15"));
        // Rewind from about 10 s lands on the start.
        service.seek(std::chrono::seconds(10));
        QVERIFY(std::abs(settledPosition(app) - 10000) < 500);
        app.click(app.findNamed("Retroceder 15 segundos"));
        QCOMPARE(settledPosition(app), 0);
        QCOMPARE(textOf(app.find("elapsedTime")), QStringLiteral("00:00"));
    }

    void speedButtonCyclesThroughTheSpeeds()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {30}));
        QQuickItem* button = app.find("speedButton");
        QCOMPARE(textOf(app.find("speedLabel")), QStringLiteral("1×"));
        QCOMPARE(QmlTestApp::accessibleName(button), QStringLiteral("Velocidad 1×"));

        const QStringList labels{"1,25×", "1,5×", "1,75×", "2×", "0,75×", "1×"};
        const QList<double> speeds{1.25, 1.5, 1.75, 2.0, 0.75, 1.0};
        for (int i = 0; i < labels.size(); ++i) {
            app.click(button);
            QVERIFY2(QmlTestApp::waitFor([&] { return textOf(app.find("speedLabel")) == labels[i]; }),
                     qPrintable(labels[i] + " expected, shown " + textOf(app.find("speedLabel"))));
            QCOMPARE(app.app().audioPlayerService().speed(), speeds[i]);
        }

        // A speed off the cycle is followed by the next quicker entry; past the cycle's end, its first.
        app.app().audioPlayerService().setSpeed(1.1);
        QVERIFY(QmlTestApp::waitFor([&] { return textOf(app.find("speedLabel")) == "1,1×"; }));
        app.click(button);
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().audioPlayerService().speed() == 1.25; }));
        app.app().audioPlayerService().setSpeed(2.4);
        app.click(button);
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().audioPlayerService().speed() == 0.75; }));

        // The fine choice moves in steps of 0.05.
        app.click(app.find("speedChoiceButton"));
        QQuickItem* faster = nullptr;
        QVERIFY(QmlTestApp::waitFor([&] { return (faster = app.find("speedFaster", true)) != nullptr; }));
        QVERIFY(QmlTestApp::waitFor([&] { return faster->isEnabled() && faster->isVisible(); }));
        app.waitForFrame();
        app.click(faster);
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().audioPlayerService().speed() == 0.8; }));
        QCOMPARE(textOf(app.find("speedDialogValue", true)), QStringLiteral("0,8×"));
    }

    void sleepTimerMenuSetsAndClearsTheCountdown()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {60}));
        QVERIFY(!app.find("sleepTimerLine", true));

        auto choose = [&](const char* option) {
            app.click(app.findNamed("Temporizador de apagado"));
            QQuickItem* entry = nullptr;
            QVERIFY(QmlTestApp::waitFor([&] { return (entry = app.find(option, true)) != nullptr; }));
            // The menu takes taps once its opening transition is over.
            QObject* menu = entry->property("menu").value<QObject*>();
            QVERIFY(QmlTestApp::waitFor([&] { return menu->property("opened").toBool(); }));
            app.click(entry);
            // Until it has closed, the menu takes the taps meant for the page.
            QVERIFY(QmlTestApp::waitFor([&] { return !menu->property("visible").toBool(); }));
        };

        // The menu: off, the fixed lengths, the chapter's end, a length of one's own, five more minutes.
        app.click(app.findNamed("Temporizador de apagado"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("sleepOption60", true) != nullptr; }));
        QStringList entries;
        for (const char* name : {"sleepOption0", "sleepOption5", "sleepOption10", "sleepOption15",
                                 "sleepOption30", "sleepOption45", "sleepOption60", "sleepOptionChapterEnd",
                                 "sleepOptionCustom", "sleepOptionExtend"})
            entries << textOf(app.find(name));
        QCOMPARE(entries, (QStringList{"Desactivado", "5 min", "10 min", "15 min", "30 min", "45 min",
                                       "60 min", "Al final del capítulo", "Otra duración…", "+5 min"}));
        QVERIFY(!app.find("sleepOptionExtend")->isEnabled()); // nothing runs to extend
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QVERIFY(QmlTestApp::waitFor([&] { return !app.find("sleepOption60", true); }));
        QCOMPARE(app.window()->property("backCount").toInt(), 0); // Escape closed the menu only

        choose("sleepOption15");
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("sleepTimerLine", true) != nullptr; }));
        QCOMPARE(textOf(app.find("sleepTimerLine")), QStringLiteral("Apagado en 15:00"));
        QVERIFY(app.app().player().sleepTimerActive());

        // Five more minutes from the countdown under the controls.
        app.click(app.find("sleepTimerExtend", true));
        // 15 minutes less what has run, plus five: "20:00" within the first second, "19:5x" after.
        QVERIFY(QmlTestApp::waitFor([&] {
            const QString line = textOf(app.find("sleepTimerLine"));
            return line == "Apagado en 20:00" || line.startsWith("Apagado en 19:");
        }));

        // Until the chapter's end: the countdown is the chapter's time left.
        choose("sleepOptionChapterEnd");
        QVERIFY(QmlTestApp::waitFor([&] {
            return textOf(app.find("sleepTimerLine")).startsWith(QStringLiteral("Al final del capítulo"));
        }));
        QVERIFY(app.app().player().sleepTimerAtChapterEnd());
        QCOMPARE(app.app().player().sleepTimerChoice(), -1);

        choose("sleepOption0");
        QVERIFY(QmlTestApp::waitFor([&] { return !app.find("sleepTimerLine", true); }));
        QCOMPARE(app.app().player().sleepTimerRemaining(), -1);
        QVERIFY(app.app().audioPlayerService().playing());
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void keysDriveThePlayer()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {60}));
        AudioPlayerService& service = app.app().audioPlayerService();

        QTest::keyClick(app.window(), Qt::Key_Space);
        QVERIFY(QmlTestApp::waitFor([&] { return !service.playing(); }));
        service.seek(std::chrono::seconds(20));
        QVERIFY(movesBy(app, 15000, [&] { QTest::keyClick(app.window(), Qt::Key_Right); }));
        QVERIFY(movesBy(app, -15000, [&] { QTest::keyClick(app.window(), Qt::Key_Left); }));
        QTest::keyClick(app.window(), Qt::Key_Space);
        QVERIFY(QmlTestApp::waitFor([&] { return service.playing(); }));
    }

    void miniPlayerShowsTheBookAndOpensThePlayer()
    {
        TestHttpServer server;
        TestResponse missing;
        missing.status = 404;
        server.route("/cover.jpg", missing);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(miniPlayerScene), qPrintable(app.errorText()));
        QQuickItem* bar = app.find("bar");
        // Before any book: nothing shown, no room taken.
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->height(), 0.0);

        const QString cover = server.baseUrl().toString() + "/cover.jpg";
        Audiobook fields;
        fields.id = QStringLiteral("9");
        fields.title =
            QStringLiteral("Episodios nacionales: Trafalgar, La corte de Carlos IV, El 19 de marzo y el 2 "
                           "de mayo, Bailén");
        fields.coverUrl = cover;
        play(app, makeAudiobook(fields), toneChapters(app.rootDir(), {30, 30}));
        QVERIFY(QmlTestApp::waitFor([&] { return bar->isVisible(); }));
        QCOMPARE(bar->height(), 65.0);
        QQuickItem* title = app.find("miniPlayerTitle");
        QCOMPARE(textOf(title), fields.title);
        QVERIFY(title->property("truncated").toBool());
        QCOMPARE(title->property("lineCount").toInt(), 1);
        QCOMPARE(textOf(app.find("miniPlayerChapter")), QStringLiteral("Capítulo 1"));
        // The cover address answers 404: the headphones icon takes its place.
        QQuickItem* artwork = app.find("miniPlayerCover");
        QVERIFY(QmlTestApp::waitFor(
            [&] { return QmlTestApp::isShown(QmlTestApp::findIn(artwork, "coverPlaceholder")); }));

        // The chapter line follows the service.
        syncWait(app.app().audioPlayerService().playChapter(1), std::chrono::seconds(20));
        QCOMPARE(textOf(app.find("miniPlayerChapter")), QStringLiteral("Capítulo 2"));

        // Play/pause toggles without opening the player; a tap elsewhere opens it.
        app.click(app.find("miniPlayPauseButton"));
        QVERIFY(QmlTestApp::waitFor([&] { return !app.app().audioPlayerService().playing(); }));
        QCOMPARE(app.window()->property("taps").toInt(), 0);
        app.click(title);
        app.click(artwork);
        QCOMPARE(app.window()->property("taps").toInt(), 2);

        // The shell's keys work through the bar.
        QTest::keyClick(app.window(), Qt::Key_Space);
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().audioPlayerService().playing(); }));
        // The failed cover is reported by the image loader; nothing else went wrong.
        for (const QQmlError& error : app.errors())
            QVERIFY2(error.description().contains("cover.jpg"), qPrintable(error.toString()));
    }

    // A chapter that takes a while to arrive: the play button spins in place of its icon meanwhile,
    // and a second press does not turn the play asked for into a pause (the engine still says
    // "playing" while the next chapter of a playing book loads). Once the chapter sounds, the button
    // is a pause button again.
    void playButtonShowsAStreamLoading_data()
    {
        QTest::addColumn<bool>("fullPlayer");
        QTest::newRow("mini player, a stream's first play") << false;
        QTest::newRow("full player, the next chapter while one plays") << true;
    }

    void playButtonShowsAStreamLoading()
    {
        QFETCH(bool, fullPlayer);
        TestHttpServer server;
        TestResponse slow;
        slow.body = wavTone(20);
        slow.headers = {{"Content-Type", "audio/wav"}};
        slow.delayMs = 3000;
        server.route("/lento.wav", slow);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        ChapterList chapters = toneChapters(app.rootDir(), {30});
        chapters.append(chapter(QStringLiteral("Capítulo 2"), 20));
        chapters.last().audioUrl = server.baseUrl().toString() + "/lento.wav";
        Player& player = app.app().player();
        app.app().audioPlayerService().restoreBook(book(), chapters, fullPlayer ? 0 : 1,
                                                   AudioEngine::Position(0), std::nullopt);

        const char* buttonName = fullPlayer ? "playPauseButton" : "miniPlayPauseButton";
        const char* spinnerName = fullPlayer ? "playPauseBusy" : "busyIndicator";
        QQuickItem* button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = app.find("miniPlayPauseButton", true)), 30000);
        if (fullPlayer) {
            app.click(app.find("miniPlayerTitle", true));
            QTRY_VERIFY_WITH_TIMEOUT((button = app.find(buttonName, true)), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!app.find("navigation")->property("busy").toBool(), 30000);
            app.click(button);
            QTRY_VERIFY_WITH_TIMEOUT(player.playing() && !player.buffering(), 30000);
            app.click(app.find("nextButton", true));
        } else {
            app.waitForFrame();
            app.click(button);
        }
        QQuickItem* spinner = QmlTestApp::findIn(button, spinnerName);
        QVERIFY(player.buffering());
        QVERIFY(QmlTestApp::isShown(spinner));
        QCOMPARE(QmlTestApp::accessibleName(button), QStringLiteral("Cargando el capítulo"));

        app.click(button);
        QVERIFY(player.buffering());
        QTRY_VERIFY_WITH_TIMEOUT(!player.buffering(), 30000);
        QVERIFY(player.playing());
        QCOMPARE(player.currentIndex(), 1);
        QVERIFY(!QmlTestApp::isShown(spinner));
        QCOMPARE(QmlTestApp::accessibleName(button), QStringLiteral("Pausa"));

        // Sounding, a press pauses as ever.
        app.click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 30000);
    }

    // In a short wide window the whole transport is on the first screen of the player, without
    // scrolling: the cover gives way.
    void shortWindowShowsTheWholeTransport()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(QSize(1000, 560)), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {30}));
        QMetaObject::invokeMethod(app.navigation(), "openPlayer");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find("playerPage")) &&
                                     !app.find("navigation")->property("busy").toBool(),
                                 30000);
        app.waitForFrame();
        const QRectF window(QPointF(0, 0), app.window()->size());
        for (const char* name : {"playerTitle", "playPauseButton", "previousButton", "nextButton"}) {
            QQuickItem* item = app.find(name, true);
            QVERIFY2(item, name);
            const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(window.contains(shown), name);
        }
        QVERIFY(app.find("playerChapters")->property("atYBeginning").toBool());
    }

    void shellKeysLeaveTextFieldsAlone()
    {
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(QSize(400, 800)), qPrintable(app.errorText()));
        play(app, book(), toneChapters(app.rootDir(), {60}));
        AudioPlayerService& service = app.app().audioPlayerService();
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("miniPlayer")); }));

        // On the shell, Space pauses the book. Paused mid-chapter, a move by Left would show.
        QTest::keyClick(app.window(), Qt::Key_Space);
        QVERIFY(QmlTestApp::waitFor([&] { return !service.playing(); }));
        service.seek(std::chrono::seconds(30));
        const qint64 before = settledPosition(app);
        QVERIFY2(std::abs(before - 30000) < 1000, qPrintable(QString::number(before)));

        // In the search field, Space and the arrows are the field's.
        app.find("mainShell")->setProperty("currentIndex", 1);
        QQuickItem* field = app.find("searchField", true);
        QVERIFY(field);
        app.click(field);
        QVERIFY(field->hasActiveFocus());
        app.type("la vida");
        QTest::keyClick(app.window(), Qt::Key_Left);
        // The shortcuts act as their key arrives (a seek shows in the position at once).
        QCOMPARE(field->property("text").toString(), QStringLiteral("la vida"));
        QCOMPARE(field->property("cursorPosition").toInt(), 6);
        QVERIFY(!service.playing());
        QVERIFY(std::abs(positionMs(app) - before) < 1000);

        // Over the shell, the player page's keys are the only ones in force.
        QVERIFY(QMetaObject::invokeMethod(app.navigation(), "openPlayer"));
        QQuickItem* navigation = app.find("navigation");
        QVERIFY(QmlTestApp::waitFor([&] { return !navigation->property("busy").toBool(); }));
        QTest::keyClick(app.window(), Qt::Key_Space);
        QVERIFY(QmlTestApp::waitFor([&] { return service.playing(); }));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }
};

QTEST_MAIN(PlayerScreenTest)
#include "test_qml_player.moc"
