// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/player.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "records/audiobook.h"
#include "services/audio_service.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cmath>
#include <memory>

// Keeps the statically linked QML module in the program, so that its types can be imported.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// A book of two short chapters playing WAV tones from files in `dir`.
std::pair<AudiobookPtr, ChapterList> toneBook(const QString& dir)
{
    Audiobook fields;
    fields.id = QStringLiteral("52");
    fields.title = QStringLiteral("Marianela");
    fields.author = QStringLiteral("Benito Pérez Galdós");
    ChapterList chapters;
    for (int i = 0; i < 2; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("tone%1.wav").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(wavTone(60));
        Chapter c;
        c.id = QString::number(i);
        c.title = QStringLiteral("Capítulo %1").arg(i + 1);
        c.durationSecs = 60;
        c.audioUrl = QUrl::fromLocalFile(path).toString();
        c.localPath = path;
        chapters.append(c);
    }
    return {makeAudiobook(fields), chapters};
}

// Keeps the order of the items and an entry for each, even an empty one, so positions match the
// focus chain.
QStringList namesOf(const QList<QQuickItem*>& items)
{
    QStringList names;
    for (QQuickItem* item : items)
        names.append(QmlTestApp::accessibleName(item));
    return names;
}

// Whether `expected` appear in the cycle of `names` in this order (others may come between them).
bool inOrder(const QStringList& names, const QStringList& expected)
{
    qsizetype at = 0;
    // The list is doubled so that a match may run past its end, as the chain can begin at any
    // control. With names B, C, A and expected A, B, the doubled list is B, C, A, B, C, A: A
    // matches at index 2 and B at index 3.
    for (const QString& name : names + names) {
        // The size test comes first because `at` equals the size once everything has matched, and
        // reading that index would be out of range.
        if (at < expected.size() && name == expected.at(at))
            ++at;
    }
    return at == expected.size();
}

} // namespace

// Every screen's controls are reached by Tab, in reading order, each shown and named for screen
// readers; Enter and Space act on the focused control, and the playback keys work where no control
// takes them.
class KeyboardTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;

    // A load failure is logged and the app returned anyway; the waits in the test then fail.
    std::unique_ptr<QmlTestApp> start(QSize size)
    {
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl());
        if (!app->load(size))
            qWarning("%s", qPrintable(app->errorText()));
        return app;
    }

    static void play(QmlTestApp& app, const QString& dir)
    {
        const auto [record, chapters] = toneBook(dir);
        // Waits for playback to be set up, giving up after 20 seconds.
        syncWait(app.app().player().playBook(record, chapters), std::chrono::seconds(20));
    }

    // `destination` counts from 0 in the navigation's order: home, explore, downloads, settings.
    static void choose(QmlTestApp& app, int destination)
    {
        app.click(app.find(QStringLiteral("navigationItem%1").arg(destination), true));
    }

    // Walks the focus chain and checks each stop; gives the names in order.
    static QStringList walk(QmlTestApp& app)
    {
        const QList<QQuickItem*> chain = app.focusChain();
        // Faults are only logged here, to identify the item; the test fails through
        // `unnamedOrHidden`, which goes through the chain again.
        for (QQuickItem* item : chain) {
            if (!QmlTestApp::isShown(item))
                qWarning() << "hidden item in the focus chain:" << item;
            if (QmlTestApp::accessibleName(item).trimmed().isEmpty())
                qWarning() << "unnamed item in the focus chain:" << item << item->objectName();
        }
        return namesOf(chain);
    }

    // A row for each layout: the phone's and the tablet's.
    static void bothLayouts()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(400, 800);
        QTest::newRow("tablet") << QSize(1280, 800);
    }

    static QString focusedName(QmlTestApp& app)
    {
        return QmlTestApp::accessibleName(app.window()->activeFocusItem());
    }

    // Whether the focused item shows its focus ring and lies inside the row `row` as shown.
    static bool focusShownIn(QmlTestApp& app, QQuickItem* row)
    {
        QQuickItem* focused = app.window()->activeFocusItem();
        if (!focused || !focused->property("visualFocus").toBool() || !row->isAncestorOf(focused))
            return false;
        const QRectF inRow = focused->mapRectToItem(row, focused->boundingRect());
        return inRow.left() >= -1 && inRow.right() <= row->width() + 1;
    }

    static void press(QmlTestApp& app, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app.window(), key, modifiers);
    }

    // Contrast ratio of two colours, as WCAG measures it.
    static double contrast(QColor a, QColor b)
    {
        const auto luminance = [](QColor c) {
            const auto channel = [](double v) {
                return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    // The strongest contrast between the window drawn with `item` focused from the keyboard and
    // drawn with the focus elsewhere, over the item and a few pixels around it: what the focus mark
    // adds to the screen.
    static double focusMarkContrast(QmlTestApp& app, QQuickItem* item)
    {
        // Focused first, so that its page scrolls it into view, then both pictures are taken there:
        // otherwise a neighbour that held the focus could be drawn where it now is.
        item->forceActiveFocus(Qt::TabFocusReason);
        app.waitForFrame();
        item->setFocus(false);
        app.waitForFrame();
        const QImage unfocused = app.window()->grabWindow();
        item->forceActiveFocus(Qt::TabFocusReason);
        app.waitForFrame();
        const QImage focused = app.window()->grabWindow();
        const qreal ratio = focused.devicePixelRatio();
        const QRect area = item->mapRectToScene(item->boundingRect()).adjusted(-5, -5, 5, 5).toAlignedRect();
        double strongest = 1;
        for (int y = std::max(0, area.top()); y <= std::min(int(app.window()->height()) - 1, area.bottom());
             ++y)
            for (int x = std::max(0, area.left());
                 x <= std::min(int(app.window()->width()) - 1, area.right()); ++x) {
                const QPoint at(qRound(x * ratio), qRound(y * ratio));
                strongest = std::max(strongest, contrast(focused.pixelColor(at), unfocused.pixelColor(at)));
            }
        return strongest;
    }

    static int unnamedOrHidden(QmlTestApp& app)
    {
        int faults = 0;
        // The whole condition adds 0 or 1, so an item that is both hidden and unnamed counts once.
        // A name of nothing but spaces counts as unnamed.
        for (QQuickItem* item : app.focusChain())
            faults += !QmlTestApp::isShown(item) || QmlTestApp::accessibleName(item).trimmed().isEmpty();
        return faults;
    }

private slots:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_catalogue = std::make_unique<FakeCatalogue>(*m_server);
        // Four books are enough for the cards looked up here and keep the Tab walk short.
        m_catalogue->pageSizes = {4};
    }

    void cleanup()
    {
        // The catalogue refers to the server, so it is released first.
        m_catalogue.reset();
        m_server.reset();
    }

    void everyScreenIsWalkedByTab_data() { bothLayouts(); }

    void everyScreenIsWalkedByTab()
    {
        QFETCH(QSize, size);
        auto app = start(size);
        QTemporaryDir audio;
        play(*app, audio.path());
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() > 0, 30000);

        struct Screen {
            int destination;
            QStringList names;
        };
        const QList<Screen> screens{
            {0,
             {"Marianela, Benito Pérez Galdós", "Libro 1, Autor 1", "Abrir el reproductor: Marianela",
              "Pausa", "Inicio", "Explorar", "Descargas", "Ajustes"}},
            {1, {"Buscar audiolibros", "Solo español", "Libro 1, Autor 1", "Inicio"}},
            {2, {"Buscar en el dispositivo", "Inicio"}},
            {3, {"Volumen de reproducción", "Amplificar audio", "Inicio"}},
        };
        for (const Screen& screen : screens) {
            choose(*app, screen.destination);
            QTRY_VERIFY_WITH_TIMEOUT(app->find("navigationItem0", true), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!app->findAllNamed(screen.names.constFirst()).isEmpty(), 30000);
            const QStringList names = walk(*app);
            QVERIFY2(inOrder(names, screen.names), qPrintable(names.join(QStringLiteral(" | "))));
            QCOMPARE(unnamedOrHidden(*app), 0);
        }
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    void pushedPagesAreWalkedByTab()
    {
        auto app = start(QSize(400, 800));
        QTemporaryDir audio;
        play(*app, audio.path());

        // The player: the back control, the page's action, then the transport in reading order and
        // the chapters.
        app->evaluate("Navigation.openPlayer()");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("playerPage")), 30000);
        QStringList names = walk(*app);
        QVERIFY2(inOrder(names, {"Volver", "Temporizador de apagado", "Posición en el capítulo",
                                 "Retroceder 15 segundos", "Pausa", "Avanzar 15 segundos",
                                 "Capítulo anterior", "Velocidad 1×", "Capítulo siguiente",
                                 "Capítulo 1: Capítulo 1", "Capítulo 2: Capítulo 2"}),
                 qPrintable(names.join(QStringLiteral(" | "))));
        QCOMPARE(unnamedOrHidden(*app), 0);

        // A book's detail screen, once its chapters are in.
        app->evaluate("Navigation.back()");
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() > 0, 30000);
        app->evaluate("Navigation.openBook(Catalog.books.at(0))");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("bookPage")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("chapterLoading", true), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("favoriteButton")), 30000);
        names = walk(*app);
        QVERIFY2(inOrder(names, {"Volver", "Añadir a favoritos", "Reproducir Libro 1", "Descargar"}),
                 qPrintable(names.join(QStringLiteral(" | "))));
        QCOMPARE(unnamedOrHidden(*app), 0);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // Every control reached by Tab shows a focus mark of at least 3:1 contrast against what is
    // drawn there without the focus.
    void focusMarkIsSeenOnEveryControl_data() { bothLayouts(); }

    void focusMarkIsSeenOnEveryControl()
    {
        QFETCH(QSize, size);
        auto app = start(size);
        QTemporaryDir audio;
        play(*app, audio.path());
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(app->findNamed(QStringLiteral("Libro 1, Autor 1")), 30000);
        QStringList faint;
        const auto checkScreen = [&] {
            for (QQuickItem* item : app->focusChain()) {
                const double strongest = focusMarkContrast(*app, item);
                if (strongest < 3)
                    faint << QStringLiteral("%1 (%2:1)")
                                 .arg(QmlTestApp::accessibleName(item))
                                 .arg(strongest, 0, 'f', 1);
            }
        };
        for (int destination = 0; destination < 4; ++destination) {
            choose(*app, destination);
            QTRY_VERIFY_WITH_TIMEOUT(app->find("navigationItem0", true), 30000);
            checkScreen();
        }
        app->evaluate("Navigation.openPlayer()");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("playerPage")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("navigation")->property("busy").toBool(), 30000);
        checkScreen();
        app->evaluate("Navigation.back()");
        app->evaluate("Navigation.openBook(Catalog.books.at(0))");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("bookPage")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("chapterLoading", true), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("navigation")->property("busy").toBool(), 30000);
        checkScreen();
        faint.removeDuplicates();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
    }

    // From the search field, Tab reaches the first result in three steps: the Spanish-only chip, the
    // category strip (one stop), the result. Inside the strip the arrows, Home and End move the focus
    // and scroll to it, Enter chooses, and the strip remembers its place.
    void chipStripIsOneTabStop()
    {
        auto app = start(QSize(400, 800));
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() > 0, 30000);
        press(*app, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(focusedName(*app), QStringLiteral("Buscar audiolibros"), 30000);

        QStringList stops;
        for (int i = 0; i < 3; ++i) {
            press(*app, Qt::Key_Tab);
            stops << focusedName(*app);
        }
        QCOMPARE(stops, (QStringList{"Solo español", "Todos", "Libro 1, Autor 1"}));

        QQuickItem* strip = app->find(QStringLiteral("categoryStrip"), true);
        QVERIFY(strip);
        press(*app, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedName(*app), QStringLiteral("Todos"));
        QVERIFY(focusShownIn(*app, strip));
        struct Step {
            Qt::Key key;
            QString focused;
        };
        const QList<Step> steps{{Qt::Key_Left, "Todos"},    {Qt::Key_Right, "Ficción"},
                                {Qt::Key_End, "Infantil"},  {Qt::Key_Right, "Infantil"},
                                {Qt::Key_Home, "Todos"},    {Qt::Key_Right, "Ficción"},
                                {Qt::Key_Right, "Clásicos"}};
        for (const Step& step : steps) {
            press(*app, step.key);
            QCOMPARE(focusedName(*app), step.focused);
            QTRY_VERIFY_WITH_TIMEOUT(focusShownIn(*app, strip), 30000);
        }
        press(*app, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(app->evaluate("Catalog.state.selectedCategoryId").toString(),
                                  QStringLiteral("classics"), 30000);
        // The category's results replace the list's rows: Tab is pressed once they are in.
        QTRY_VERIFY_WITH_TIMEOUT(!app->evaluate("Catalog.state.isLoading").toBool() &&
                                     app->findNamed(QStringLiteral("Libro 1, Autor 1")),
                                 30000);
        app->waitForFrame();

        // Out of the strip and back: the chip last focused has it again.
        press(*app, Qt::Key_Tab);
        QVERIFY(!strip->isAncestorOf(app->window()->activeFocusItem()));
        press(*app, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedName(*app), QStringLiteral("Clásicos"));
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // A row of cards is one Tab stop; inside it the arrows move between cards rather than skipping
    // through the loaded book.
    void cardRowIsOneTabStop()
    {
        m_catalogue->pageSizes = {8};
        auto app = start(QSize(400, 800));
        QTemporaryDir audio;
        play(*app, audio.path());
        AudioPlayerService& playback = app->app().audioPlayerService();
        QTRY_VERIFY_WITH_TIMEOUT(playback.playing(), 30000);
        QTest::keyClick(app->window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!playback.playing(), 30000);
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = app->find(QStringLiteral("popularRow"), true)) &&
                                     row->property("count").toInt() == 8,
                                 30000);

        // The row's cards are made at its next layout, after the count is known.
        const auto stopsInRow = [&] {
            int stops = 0;
            for (QQuickItem* item : app->focusChain())
                stops += row->isAncestorOf(item) ? 1 : 0;
            return stops;
        };
        QTRY_COMPARE_WITH_TIMEOUT(stopsInRow(), 1, 30000);

        for (int i = 0; i < 100 && !row->isAncestorOf(app->window()->activeFocusItem()); ++i)
            press(*app, Qt::Key_Tab);
        QCOMPARE(focusedName(*app), QStringLiteral("Libro 1, Autor 1"));
        const auto position = playback.position();
        press(*app, Qt::Key_Right);
        QCOMPARE(focusedName(*app), QStringLiteral("Libro 2, Autor 2"));
        press(*app, Qt::Key_End);
        QCOMPARE(focusedName(*app), QStringLiteral("Libro 8, Autor 8"));
        QTRY_VERIFY_WITH_TIMEOUT(focusShownIn(*app, row), 30000);
        press(*app, Qt::Key_Left);
        QCOMPARE(focusedName(*app), QStringLiteral("Libro 7, Autor 7"));
        press(*app, Qt::Key_Home);
        QCOMPARE(focusedName(*app), QStringLiteral("Libro 1, Autor 1"));
        QTRY_VERIFY_WITH_TIMEOUT(focusShownIn(*app, row), 30000);
        // A skip would have moved it by seconds; a pause still landing may move it by a few frames.
        QVERIFY2(std::chrono::abs(playback.position() - position) < std::chrono::seconds(1),
                 qPrintable(QString::number(
                     std::chrono::duration_cast<std::chrono::milliseconds>(playback.position() - position)
                         .count())));

        press(*app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("bookPage")), 30000);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // Ctrl+F and "/" focus the search field from any screen, pushed pages included; in a text field
    // "/" is only a character.
    void searchKeysReachTheSearchField_data() { bothLayouts(); }

    void searchKeysReachTheSearchField()
    {
        QFETCH(QSize, size);
        auto app = start(size);
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() > 0, 30000);
        const auto searchFocused = [&] {
            QQuickItem* field = app->find(QStringLiteral("searchField"), true);
            return field && field->hasActiveFocus() && QmlTestApp::isShown(field);
        };

        press(*app, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(searchFocused(), 30000);
        QVERIFY(app->find(QStringLiteral("navigationItem1"), true)->property("selected").toBool());
        app->type(QStringLiteral("a/b"));
        QCOMPARE(app->find(QStringLiteral("searchField"), true)->property("text").toString(),
                 QStringLiteral("a/b"));

        choose(*app, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find(QStringLiteral("searchField"), true), 30000);
        app->evaluate("Navigation.openBook(Catalog.books.at(0))");
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("bookPage")), 30000);
        press(*app, Qt::Key_Slash);
        QTRY_VERIFY_WITH_TIMEOUT(searchFocused(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("bookPage"), 30000);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    void enterAndSpaceActOnTheFocusedControl()
    {
        auto app = start(QSize(400, 800));
        QTemporaryDir audio;
        play(*app, audio.path());
        QTRY_VERIFY_WITH_TIMEOUT(app->evaluate("Catalog.books.count").toInt() > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(app->findNamed(QStringLiteral("Libro 1, Autor 1")), 30000);

        // Space with no control focused is the playback key.
        AudioPlayerService& playback = app->app().audioPlayerService();
        QTRY_VERIFY_WITH_TIMEOUT(playback.playing(), 30000);
        QTest::keyClick(app->window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!playback.playing(), 30000);

        // Space on a focused button is that button; here the mini player's play control.
        QQuickItem* playControl = app->findNamed(QStringLiteral("Reproducir"));
        QVERIFY(playControl);
        for (int i = 0; i < 100 && app->window()->activeFocusItem() != playControl; ++i)
            QTest::keyClick(app->window(), Qt::Key_Tab);
        QCOMPARE(app->window()->activeFocusItem(), playControl);
        QTest::keyClick(app->window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(playback.playing(), 30000);

        // Enter on a focused card opens its book.
        QQuickItem* card = app->findNamed(QStringLiteral("Libro 1, Autor 1"));
        card->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app->window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("bookPage")), 30000);
        // Escape goes back, and the card that opened the page has the focus again.
        QTest::keyClick(app->window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("bookPage"), 30000);
        QCOMPARE(app->window()->activeFocusItem(), card);
        QVERIFY(card->property("visualFocus").toBool());
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // Last: the quit reaches this process too. Ctrl+Q asks the application to quit, as the tray's "Salir"
    // does.
    void ctrlQQuits()
    {
        auto app = start(QSize(400, 800));
        QSignalSpy quit(&app->engine(), &QQmlEngine::quit);
        press(*app, Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 30000);
    }
};

QTEST_MAIN(KeyboardTest)
#include "test_qml_keyboard.moc"
