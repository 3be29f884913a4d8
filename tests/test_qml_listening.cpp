// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The listening parts of the screens: the books in progress on the home page, progress on the cards
// and the book page, listened chapters, the sleep timer's countdown with five more minutes, the skip
// amounts and the listening settings.
#include "app/app_root.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

using namespace std::chrono_literals;

namespace {

const QByteArray widgetScene = R"(
import QtQuick
import Quillora

Window {
    color: AppTheme.pageBackground
    Column {
        width: 400
        BookCard { objectName: "card"; width: 400; compact: true; book: Player.currentBook }
        ListeningStatus { id: status; objectName: "status"; width: 400; book: Player.currentBook }
        ChapterList {
            objectName: "list"
            width: 400
            height: 300
            chapters: Player.chapters
            markedIndex: Player.currentIndex
            listenedCount: status.listenedChapters
        }
        FullPlayerControls { width: 400 }
        MiniPlayer { width: 400 }
        ListeningSettings { width: 400 }
    }
}
)";

// `count` chapters of `seconds` each, played from WAV files in `dir`.
ChapterList wavChapters(const QString& dir, int count, double seconds)
{
    ChapterList chapters;
    const QByteArray tone = wavTone(seconds);
    for (int i = 0; i < count; ++i) {
        Chapter chapter;
        chapter.id = QString::number(i);
        chapter.title = QStringLiteral("Capítulo %1").arg(i + 1);
        chapter.durationSecs = qint64(seconds);
        const QString path = QDir(dir).filePath(QStringLiteral("%1.wav").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(tone);
        chapter.audioUrl = QUrl::fromLocalFile(path).toString();
        chapter.localPath = path;
        chapters.append(chapter);
    }
    return chapters;
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

bool shown(QmlTestApp& app, const char* name)
{
    return QmlTestApp::isShown(app.find(name));
}

} // namespace

class ListeningScreensTest : public QObject {
    Q_OBJECT

private slots:
    // A book started shows under "En curso" with a bar on its card; finished, it leaves the row and
    // its card shows the mark.
    void homeListsTheBooksInProgress()
    {
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        QVERIFY(!shown(app, "inProgressSection"));

        AudioPlayerService& playback = app.app().audioPlayerService();
        syncWait(playback.loadBook(book("7", "Libro 7"), wavChapters(app.rootDir(), 4, 10), 2, 3s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(app, "inProgressSection"), 30000);
        QCOMPARE(app.find("inProgressRow")->property("count").toInt(), 1);
        QQuickItem* row = app.find("inProgressRow");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::findIn(row, "bookProgressTrack", true), 30000);
        // Chapter 3 of 4 at 3 s of 10: 23 s of 40.
        const QQuickItem* fill = QmlTestApp::findIn(row, "bookProgressFill");
        QCOMPARE(fill->width() / fill->parentItem()->width(), 23.0 / 40.0);

        app.app().listening().markFinished(Book(playback.currentBook()));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(app, "inProgressSection"), 30000);
        QQuickItem* continueCard = app.find("continueCard");
        QQuickItem* mark = QmlTestApp::findIn(continueCard, "bookFinishedMark", true);
        QVERIFY(mark);
        // The card makes room for the mark: it does not run over the line above it.
        app.waitForFrame();
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (const char* name : {"cardTitle", "cardAuthor", "cardDuration"})
            for (QQuickItem* line : QmlTestApp::findAllIn(continueCard, name, true))
                QVERIFY2(!sceneRect(line).intersects(sceneRect(mark)), name);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // The book page's status and menu, and the chapters behind the position muted with a check.
    void bookStatusMarksAndListenedChapters()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(widgetScene), qPrintable(app.errorText()));
        QCOMPARE(textOf(app.find("listeningLabel")), QStringLiteral("Sin empezar"));

        syncWait(app.app().audioPlayerService().loadBook(book("8", "Libro 8"),
                                                         wavChapters(app.rootDir(), 4, 10), 2));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(app.find("listeningLabel")), QStringLiteral("Escuchado el 50 %"),
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(app.findAll("chapterListened", true).size(), 2, 30000);
        QVERIFY(QmlTestApp::findIn(app.findAll("chapterRow").at(1), "chapterListened", true));

        auto choose = [&](const char* entry) {
            app.click(app.find("listeningMenuButton"));
            QQuickItem* item = nullptr;
            QVERIFY(QmlTestApp::waitFor([&] { return (item = app.find(entry, true)) != nullptr; }));
            QObject* menu = item->property("menu").value<QObject*>();
            QVERIFY(QmlTestApp::waitFor([&] { return menu->property("opened").toBool(); }));
            app.click(item);
        };
        choose("markFinished");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(app.find("listeningLabel")), QStringLiteral("Terminado"), 30000);
        QCOMPARE(app.findAll("chapterListened", true).size(), 3); // all but the current one
        choose("markNotStarted");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(app.find("listeningLabel")), QStringLiteral("Sin empezar"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(app.app().audioPlayerService().currentIndex(), 0, 30000);
        QCOMPARE(app.findAll("chapterListened", true).size(), 0);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // The skip amounts chosen in the settings name the buttons and set their jumps; the mini player's
    // countdown gives five more minutes.
    void settingsSkipAmountsAndTheMiniPlayersCountdown()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(widgetScene), qPrintable(app.errorText()));
        syncWait(app.app().audioPlayerService().loadBook(book("9", "Libro 9"),
                                                         wavChapters(app.rootDir(), 1, 60), 0));

        QQuickItem* back = app.find("skipBackRowChoice");
        QMetaObject::invokeMethod(back, "activated", Q_ARG(int, 2)); // as a choice in its list
        QCOMPARE(app.app().settings().skipBackSeconds(), 30);
        QCOMPARE(app.find("rewindButton")->property("badge").toString(), QStringLiteral("30"));
        AudioPlayerService& playback = app.app().audioPlayerService();
        playback.seek(40s);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 40'000) < 300, 30000);
        app.click(app.find("rewindButton"));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 10'000) < 300, 30000);

        app.click(app.find("rewindSwitch"));
        QTRY_VERIFY_WITH_TIMEOUT(!app.app().settings().rewindOnResume(), 30000);
        // The whole row is the switch.
        app.click(app.find("skipSilenceRow"));
        QTRY_VERIFY_WITH_TIMEOUT(app.app().settings().skipSilence(), 30000);
        QVERIFY(app.find("skipSilenceSwitch")->property("checked").toBool());

        QVERIFY(!shown(app, "miniSleepTimerLine"));
        app.app().player().setSleepTimer(10);
        QTRY_VERIFY_WITH_TIMEOUT(shown(app, "miniSleepTimerLine"), 30000);
        QVERIFY(textOf(app.find("miniSleepTimerLine")).startsWith("10:00") ||
                textOf(app.find("miniSleepTimerLine")).startsWith("09:5"));
        app.click(app.find("miniSleepTimerExtend"));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(app.find("miniSleepTimerLine")).startsWith("1"), 30000);
        QVERIFY(app.app().player().sleepTimerRemaining() > 14 * 60);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // "Nivelar volumen" and "Sonido mono" in the listening settings reach playback at once and are
    // there after a restart; the player's "Nivelar volumen" (in the speed dialog) is for the book
    // being played, which keeps it, while the settings' choice stays the one for other books.
    void levellingAndMonoSwitches()
    {
        TestHttpServer server;
        QTemporaryDir store;
        const auto shared = [&](Config& config) {
            config.preferencesPath = store.filePath(QStringLiteral("prefs.ini"));
            config.databasesDir = store.filePath(QStringLiteral("databases"));
        };
        const ChapterList chapters = wavChapters(store.path(), 1, 30);
        const QSize tall(400, 1600); // every settings row in view
        const auto checked = [](QmlTestApp& app, const char* name) {
            return app.find(name, true)->property("checked").toBool();
        };
        {
            QmlTestApp app(server.baseUrl(), shared);
            QVERIFY2(app.loadQml(widgetScene, tall), qPrintable(app.errorText()));
            AudioPlayerService& playback = app.app().audioPlayerService();
            QCOMPARE(textOf(QmlTestApp::findIn(app.find("levelVolumeRow"), "tileTitle")),
                     QStringLiteral("Nivelar volumen"));
            QCOMPARE(textOf(QmlTestApp::findIn(app.find("monoAudioRow"), "tileTitle")),
                     QStringLiteral("Sonido mono"));
            QVERIFY(!checked(app, "levelVolumeSwitch") && !checked(app, "monoAudioSwitch"));
            app.click(app.find("levelVolumeRow")); // the whole row is the switch
            QTRY_VERIFY_WITH_TIMEOUT(app.app().settings().levelVolume(), 30000);
            QVERIFY(checked(app, "levelVolumeSwitch"));
            QVERIFY(playback.levelVolume());
            app.click(app.find("monoAudioSwitch"));
            QTRY_VERIFY_WITH_TIMEOUT(app.app().settings().monoAudio(), 30000);
            QVERIFY(checked(app, "monoAudioSwitch"));

            syncWait(playback.loadBook(book("11", "Libro 11"), chapters, 0));
            QVERIFY(playback.levelVolume()); // no choice of its own: the settings' one
            app.click(app.find("speedChoiceButton"));
            QQuickItem* row = nullptr;
            QVERIFY(QmlTestApp::waitFor(
                [&] { return (row = app.find("dialogLevelVolumeRow", true)) != nullptr; }));
            QVERIFY(QmlTestApp::waitFor([&] { return row->isEnabled() && row->isVisible(); }));
            app.waitForFrame(); // the dialog takes taps once it is open
            QVERIFY(checked(app, "dialogLevelVolumeSwitch"));
            app.click(row);
            QTRY_VERIFY_WITH_TIMEOUT(!playback.levelVolume(), 30000);
            QVERIFY(!checked(app, "dialogLevelVolumeSwitch"));
            // The settings keep their choice for the other books.
            QVERIFY(app.app().settings().levelVolume());
            QVERIFY(checked(app, "levelVolumeSwitch"));
            QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
        }

        QmlTestApp again(server.baseUrl(), shared);
        QVERIFY2(again.loadQml(widgetScene, tall), qPrintable(again.errorText()));
        QVERIFY(checked(again, "levelVolumeSwitch"));
        QVERIFY(checked(again, "monoAudioSwitch"));
        // The book put back at start keeps its own choice; another book follows the settings.
        AudioPlayerService& playback = again.app().audioPlayerService();
        QTRY_VERIFY_WITH_TIMEOUT(playback.hasBook(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!playback.levelVolume(), 30000);
        syncWait(playback.loadBook(book("12", "Libro 12"), chapters, 0));
        QVERIFY(playback.levelVolume());
    }
};

QTEST_MAIN(ListeningScreensTest)
#include "test_qml_listening.moc"
