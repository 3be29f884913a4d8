// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The screens with a mouse: the wheel over horizontal strips, the scroll bars, the context menus and
// the visible delete button, the rails and the mini player above the shell.
#include "app/bookmarks.h"
#include "app/download_notifier.h"
#include "app/favorites_notifier.h"
#include "app/listening.h"
#include "app/player.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "services/audio_service.h"
#include "services/download_service.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// How long a wait for what the screen shows may take on a loaded machine.
constexpr int patience = 30000;

double number(QQuickItem* item, const char* property)
{
    return item ? item->property(property).toDouble() : -1.0;
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

const QString bookId = QStringLiteral("4401");
const QString bookPage = QStringLiteral("https://librivox.org/marianela-by-benito-perez-galdos/");
constexpr int chapterCount = 3;

// One LibriVox book, "Marianela", with three short chapters on the test server.
AudiobookPtr marianela()
{
    Audiobook fields;
    fields.id = bookId;
    fields.title = QStringLiteral("Marianela");
    fields.author = QStringLiteral("Benito Pérez Galdós");
    fields.librivoxUrl = bookPage;
    return makeAudiobook(fields);
}

QByteArray audioPath(int index)
{
    return "/audio/" + QByteArray::number(index + 1) + ".wav";
}

// The entries of a context menu, each by its object name.
const QStringList menuEntryNames{"menuPlay",           "menuOpen",     "menuFavorite", "menuDownload",
                                 "menuDeleteDownload", "menuFinished", "menuCopyLink"};

} // namespace

class MouseTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;

    std::unique_ptr<QmlTestApp> start(QSize size = QSize(400, 800))
    {
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl());
        if (!app->load(size))
            qWarning("%s", qPrintable(app->errorText()));
        return app;
    }

    // Serves the book's chapter list and audio.
    void serveMarianela()
    {
        m_server->route("/api/feed/audiotracks", [this](const TestRequest& request) {
            const QString id = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue("project_id");
            QByteArrayList sections;
            for (int i = 0; id == bookId && i < chapterCount; ++i) {
                const QByteArray n = QByteArray::number(i + 1);
                sections
                    << "{\"id\":\"" + n + "\",\"section_number\":\"" + n + "\",\"title\":\"Capítulo " + n +
                           "\",\"playtime\":\"2\",\"listen_url\":\"" +
                           m_server->baseUrl().resolved(QUrl(QString::fromLatin1(audioPath(i)))).toEncoded() +
                           "\"}";
            }
            return TestResponse::json("{\"sections\":[" + sections.join(',') + "]}");
        });
        for (int i = 0; i < chapterCount; ++i) {
            TestResponse audio;
            audio.body = wavTone(2.0);
            audio.headers = {{"Content-Type", "audio/wav"}};
            m_server->route(audioPath(i), audio);
        }
    }

    static ChapterList chaptersOf(QmlTestApp& app)
    {
        return syncWait(app.app().lookups().waitForChapters(marianela()));
    }

    // The entries the open context menu shows, by object name, and their texts.
    static QStringList shownEntries(QmlTestApp& app)
    {
        QStringList shown;
        for (const QString& name : menuEntryNames)
            if (QQuickItem* entry = app.find(name, true))
                shown << textOf(entry);
        return shown;
    }

    // No page is on its way in or out.
    static bool settled(QmlTestApp& app)
    {
        QQuickItem* navigation = app.find(QStringLiteral("navigation"));
        return navigation && !navigation->property("busy").toBool();
    }

    static bool menuOpen(QmlTestApp& app) { return app.find(QStringLiteral("menuPlay"), true) != nullptr; }

    // The item standing for the book in each place a context menu opens from, once that place shows.
    static QQuickItem* itemOfKind(QmlTestApp& app, const QString& kind)
    {
        if (kind == "card")
            return QmlTestApp::findIn(app.find("favoritesRow", true), "bookCard", true);
        if (kind == "downloaded row")
            return app.find("offlineRow", true);
        if (kind == "chapter")
            return app.find("chapterRow", true);
        if (kind == "bookmark")
            return app.find("bookmarkRow", true);
        return nullptr;
    }

    // Brings the app to the place where `kind` shows the book: a favourite's card on home, its
    // downloaded row, a chapter on its page, one of its bookmarks.
    void goTo(QmlTestApp& app, const QString& kind)
    {
        if (kind == "card") {
            // Home has all its sections, so nothing moves the card any more.
            QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find("popularRow")) &&
                                         QmlTestApp::isShown(app.find("recentSection")),
                                     patience);
            app.waitForFrame();
        } else if (kind == "downloaded row") {
            syncWait(app.app().downloads().downloadBook(marianela(), chaptersOf(app)));
            app.click(app.find("navigationItem2"));
        } else if (kind == "chapter") {
            app.openBook(Book(marianela()));
        } else if (kind == "bookmark") {
            syncWait(app.app().player().playBook(marianela(), chaptersOf(app)));
            app.app().player().pause();
            syncWait(app.app().bookmarks().addToCurrent(1, 500, QStringLiteral("Aquí")));
            QMetaObject::invokeMethod(app.navigation(), "openBookmarks");
        }
    }

private slots:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_catalogue = std::make_unique<FakeCatalogue>(*m_server);
    }

    void cleanup()
    {
        m_catalogue.reset();
        m_server.reset();
    }

    // Every way a wheel turns over a Home row moves that row sideways, and never the page; the wheel
    // elsewhere on the page still scrolls the page.
    void wheelOverAHomeRowMovesTheRow_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("pixels");
        QTest::newRow("wheel down") << QPoint(0, -120) << int(Qt::NoModifier) << QPoint();
        QTest::newRow("shift+wheel down") << QPoint(0, -120) << int(Qt::ShiftModifier) << QPoint();
        QTest::newRow("tilted wheel") << QPoint(-120, 0) << int(Qt::NoModifier) << QPoint();
        QTest::newRow("touchpad sideways") << QPoint(-120, 0) << int(Qt::NoModifier) << QPoint(-60, 0);
    }

    void wheelOverAHomeRowMovesTheRow()
    {
        QFETCH(QPoint, angle);
        QFETCH(int, modifiers);
        QFETCH(QPoint, pixels);
        // Short enough for the page to scroll.
        auto app = start(QSize(400, 560));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("popularRow")), patience);
        QQuickItem* row = app->find("popularRow");
        QQuickItem* page = app->find("homeList");
        QTRY_VERIFY_WITH_TIMEOUT(number(row, "contentWidth") > row->width(), patience);
        const double pageAt = number(page, "contentY");
        const double rowAt = number(row, "contentX");

        app->wheel(row, angle, Qt::KeyboardModifiers(modifiers), pixels);
        QTRY_VERIFY_WITH_TIMEOUT(number(row, "contentX") > rowAt, patience);
        QCOMPARE(number(page, "contentY"), pageAt);
        // Back the other way, and never past the row's start.
        for (int i = 0; i < 5; ++i)
            app->wheel(row, -angle, Qt::KeyboardModifiers(modifiers), -pixels);
        QTRY_COMPARE_WITH_TIMEOUT(number(row, "contentX"), rowAt, patience);
        QCOMPARE(number(page, "contentY"), pageAt);

        // Over the section header the page scrolls, as before.
        app->wheel(app->find("popularHeader"), QPoint(0, -120));
        QTRY_VERIFY_WITH_TIMEOUT(number(page, "contentY") > pageAt, patience);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // At phone width the category chips run past the window's edge; the wheel brings the last one into
    // view, where a click selects it.
    void everyChipIsReachableByTheWheel()
    {
        auto app = start();
        app->click(app->find("navigationItem1"));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("categoryStrip")), patience);
        QQuickItem* strip = app->find("categoryStrip");
        const auto lastChipShown = [&] {
            QQuickItem* chip = app->find("categoryChip_children");
            if (!chip)
                return false;
            const QRectF at = chip->mapRectToItem(strip, QRectF(0, 0, chip->width(), chip->height()));
            return at.left() >= 0 && at.right() <= strip->width();
        };
        QVERIFY(!lastChipShown());
        for (int i = 0; i < 20 && !lastChipShown(); ++i)
            app->wheel(strip, QPoint(0, -120));
        QVERIFY(lastChipShown());
        QQuickItem* chip = app->find("categoryChip_children");
        QTest::mouseClick(app->window(), Qt::LeftButton, Qt::NoModifier,
                          chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(app->evaluate("Catalog.state.selectedCategoryId").toString(),
                                  QStringLiteral("children"), patience);
    }

    // A right-click, the Menu key and Shift+F10 open the menu on each kind of item, with what applies
    // to the book there.
    void contextMenuShowsWhatApplies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("card") << "card" << QStringList{"Reproducir",
                                                       "Abrir",
                                                       "Quitar de favoritos",
                                                       "Descargar",
                                                       "Marcar como terminado",
                                                       "Copiar enlace"};
        QTest::newRow("downloaded row") << "downloaded row" << QStringList{"Reproducir",
                                                                           "Abrir",
                                                                           "Quitar de favoritos",
                                                                           "Eliminar descarga",
                                                                           "Marcar como terminado",
                                                                           "Copiar enlace"};
        // On the book's own page there is nothing to open.
        QTest::newRow("chapter") << "chapter"
                                 << QStringList{"Reproducir", "Quitar de favoritos", "Descargar",
                                                "Marcar como terminado", "Copiar enlace"};
        QTest::newRow("bookmark") << "bookmark" << QStringList{"Reproducir",
                                                               "Abrir",
                                                               "Quitar de favoritos",
                                                               "Descargar",
                                                               "Marcar como terminado",
                                                               "Copiar enlace"};
    }

    void contextMenuShowsWhatApplies()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        serveMarianela();
        auto app = start();
        syncWait(app->app().favorites().toggle(marianela()));
        goTo(*app, kind);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app) && itemOfKind(*app, kind), patience);
        QQuickItem* item = itemOfKind(*app, kind);
        QObject* navigation = app->find("navigation");
        const QVariant pageBefore = navigation->property("currentItem");
        const int depthBefore = navigation->property("depth").toInt();
        Player& player = app->app().player();
        const bool playingBefore = player.playing();
        const int chapterBefore = player.currentIndex();

        // The right-click only opens the menu: the item is not activated as a left-click would.
        app->rightClick(item);
        QTRY_COMPARE_WITH_TIMEOUT(shownEntries(*app), entries, patience);
        QTest::keyClick(app->window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menuOpen(*app), patience);
        QCOMPARE(navigation->property("depth").toInt(), depthBefore);
        QCOMPARE(navigation->property("currentItem"), pageBefore);
        QCOMPARE(player.playing(), playingBefore);
        QCOMPARE(player.currentIndex(), chapterBefore);

        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app->window(), Qt::Key_Menu);
        QTRY_VERIFY_WITH_TIMEOUT(shownEntries(*app) == entries, patience);
        QTest::keyClick(app->window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menuOpen(*app), patience);

        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app->window(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shownEntries(*app) == entries, patience);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // Each entry does what it says, from a card on home (and from a chapter and a bookmark, whose
    // "Reproducir" plays that place).
    void contextMenuEntriesAct_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("entry");
        QTest::newRow("play") << "card"
                              << "menuPlay";
        QTest::newRow("open") << "card"
                              << "menuOpen";
        QTest::newRow("favourite") << "card"
                                   << "menuFavorite";
        QTest::newRow("download") << "card"
                                  << "menuDownload";
        QTest::newRow("delete download") << "downloaded row"
                                         << "menuDeleteDownload";
        QTest::newRow("finished") << "card"
                                  << "menuFinished";
        QTest::newRow("copy link") << "card"
                                   << "menuCopyLink";
        QTest::newRow("play chapter") << "chapter"
                                      << "menuPlay";
        QTest::newRow("play bookmark") << "bookmark"
                                       << "menuPlay";
    }

    void contextMenuEntriesAct()
    {
        QFETCH(QString, kind);
        QFETCH(QString, entry);
        serveMarianela();
        auto app = start();
        syncWait(app->app().favorites().toggle(marianela()));
        goTo(*app, kind);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app) && itemOfKind(*app, kind), patience);
        if (kind == "chapter") // the second chapter
            QTRY_VERIFY_WITH_TIMEOUT(app->findAll("chapterRow", true).size() == chapterCount, patience);
        QQuickItem* item =
            kind == "chapter" ? app->findAll("chapterRow", true).at(1) : itemOfKind(*app, kind);
        QGuiApplication::clipboard()->clear();

        app->rightClick(item);
        QTRY_VERIFY_WITH_TIMEOUT(app->find(entry, true), patience);
        app->click(app->find(entry, true));
        QTRY_VERIFY_WITH_TIMEOUT(!menuOpen(*app), patience);

        Player& player = app->app().player();
        DownloadNotifier& downloads = app->app().downloads();
        if (entry == "menuPlay" && kind == "card") {
            QTRY_VERIFY_WITH_TIMEOUT(player.hasBook() && player.currentBook().id() == bookId, patience);
            QTRY_VERIFY_WITH_TIMEOUT(player.playing(), patience);
        } else if (entry == "menuPlay" && kind == "chapter") {
            QTRY_VERIFY_WITH_TIMEOUT(player.hasBook() && player.currentIndex() == 1 && player.playing(),
                                     patience);
        } else if (entry == "menuPlay") {
            // As a tap on the bookmark: the player at its place.
            QTRY_VERIFY_WITH_TIMEOUT(
                player.currentIndex() == 1 && QmlTestApp::isShown(app->find("playerPage")), patience);
        } else if (entry == "menuOpen") {
            QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("bookPage")), patience);
            QCOMPARE(textOf(app->find("detailTitle", true)), QStringLiteral("Marianela"));
        } else if (entry == "menuFavorite") {
            QTRY_VERIFY_WITH_TIMEOUT(app->app().favorites().state().isEmpty(), patience);
            // Its card has left home with its row.
            QTRY_VERIFY_WITH_TIMEOUT(!app->find("favoritesRow", true), patience);
        } else if (entry == "menuDownload") {
            QTRY_VERIFY_WITH_TIMEOUT(downloads.isDownloaded(bookId) && !downloads.isDownloading(bookId),
                                     patience);
        } else if (entry == "menuDeleteDownload") {
            // It asks first, as the other ways of deleting do.
            QTRY_COMPARE_WITH_TIMEOUT(textOf(app->find("dialogText", true)),
                                      QStringLiteral("¿Eliminar \"Marianela\" del dispositivo?"), patience);
            QVERIFY(downloads.isDownloaded(bookId));
            app->click(app->find("dialogConfirm", true));
            QTRY_VERIFY_WITH_TIMEOUT(!downloads.isDownloaded(bookId), patience);
            QTRY_VERIFY_WITH_TIMEOUT(!app->find("offlineRow", true), patience);
        } else if (entry == "menuFinished") {
            QTRY_VERIFY_WITH_TIMEOUT(app->app().listening().finished(bookId), patience);
        } else if (entry == "menuCopyLink") {
            QCOMPARE(QGuiApplication::clipboard()->text(), bookPage);
        }
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // A book with neither a LibriVox page nor an Internet Archive item offers no link to copy.
    void noLinkWithoutAWebPage()
    {
        auto app = start();
        Audiobook fields;
        fields.id = QStringLiteral("77");
        fields.title = QStringLiteral("Sin enlace");
        syncWait(app->app().favorites().toggle(makeAudiobook(fields)));
        goTo(*app, "card");
        QTRY_VERIFY_WITH_TIMEOUT(itemOfKind(*app, "card"), patience);
        app->rightClick(itemOfKind(*app, "card"));
        QTRY_VERIFY_WITH_TIMEOUT(menuOpen(*app) && app->find("menuFavorite", true), patience);
        QVERIFY(!app->find("menuCopyLink", true));
        QCOMPARE(textOf(app->find("menuFavorite", true)), QStringLiteral("Quitar de favoritos"));
    }

    // The delete button of a downloaded row asks, and only "Eliminar" deletes; a device row has none.
    void deleteButtonAsksAndDeletes()
    {
        serveMarianela();
        auto app = start();
        syncWait(app->app().downloads().downloadBook(marianela(), chaptersOf(*app)));
        app->click(app->find("navigationItem2"));
        QTRY_VERIFY_WITH_TIMEOUT(app->find("offlineRow", true), patience);
        QQuickItem* button = QmlTestApp::findIn(app->find("offlineRow", true), "deleteButton", true);
        QVERIFY(button);
        QCOMPARE(QmlTestApp::accessibleName(button), QStringLiteral("Eliminar descarga"));

        app->click(button);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(app->find("dialogText", true)),
                                  QStringLiteral("¿Eliminar \"Marianela\" del dispositivo?"), patience);
        app->click(app->find("dialogCancel", true));
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("dialogText", true), patience);
        QVERIFY(app->app().downloads().isDownloaded(bookId));
        QVERIFY(app->find("offlineRow", true));

        app->click(QmlTestApp::findIn(app->find("offlineRow", true), "deleteButton", true));
        QTRY_VERIFY_WITH_TIMEOUT(app->find("dialogConfirm", true), patience);
        app->click(app->find("dialogConfirm", true));
        QTRY_VERIFY_WITH_TIMEOUT(!app->find("offlineRow", true), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!app->app().downloads().isDownloaded(bookId), patience);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // The pages pushed above the shell have the mini player too, and it pauses and plays there; the
    // player's own page has none.
    void miniPlayerOnPushedPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("book") << "bookPage";
        QTest::newRow("favourites") << "favoritesPage";
        QTest::newRow("bookmarks") << "bookmarksPage";
    }

    void miniPlayerOnPushedPages()
    {
        QFETCH(QString, page);
        serveMarianela();
        auto app = start();
        Player& player = app->app().player();
        syncWait(player.playBook(marianela(), chaptersOf(*app)));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), patience);
        if (page == "bookPage")
            app->openBook(Book(marianela()));
        else
            QMetaObject::invokeMethod(app->navigation(),
                                      page == "favoritesPage" ? "openFavorites" : "openBookmarks");
        QTRY_VERIFY_WITH_TIMEOUT(settled(*app) && QmlTestApp::isShown(app->find(page)), patience);
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::findIn(app->find(page), "miniPlayPauseButton", true), patience);
        QQuickItem* button = QmlTestApp::findIn(app->find(page), "miniPlayPauseButton", true);
        QCOMPARE(app->findAll("miniPlayer", true).size(), 1);

        app->click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), patience);
        app->click(button);
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), patience);
        // Still on that page: the button does not open the player.
        QVERIFY(QmlTestApp::isShown(app->find(page)));

        QMetaObject::invokeMethod(app->navigation(), "openPlayer");
        QTRY_VERIFY_WITH_TIMEOUT(
            QmlTestApp::isShown(app->find("playerPage")) && !QmlTestApp::isShown(app->find(page)), patience);
        QVERIFY(app->findAll("miniPlayer", true).isEmpty());
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }

    // From 600 px of shortest side up to 1000 px of width the rail is compact, with each label under its
    // icon; wider, it is the extended rail. Both choose destinations.
    void railByWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("railWidth");
        QTest::addColumn<bool>("labelsBelow");
        QTest::newRow("760 wide") << QSize(760, 700) << 80.0 << true;
        QTest::newRow("999 wide") << QSize(999, 700) << 80.0 << true;
        QTest::newRow("1000 wide") << QSize(1000, 700) << 256.0 << false;
        QTest::newRow("1280 wide") << QSize(1280, 800) << 256.0 << false;
    }

    void railByWidth()
    {
        QFETCH(QSize, size);
        QFETCH(double, railWidth);
        QFETCH(bool, labelsBelow);
        auto app = start(size);
        QTRY_VERIFY_WITH_TIMEOUT(app->find("navigationRail", true), patience);
        QQuickItem* rail = app->find("navigationRail", true);
        QCOMPARE(rail->width(), railWidth);
        for (int i = 0; i < 4; ++i) {
            QQuickItem* item = app->find(QStringLiteral("navigationItem%1").arg(i), true);
            QQuickItem* label = QmlTestApp::findIn(item, "navigationLabel");
            QVERIFY(item && label);
            // Labels are whole, inside the rail.
            QVERIFY(label->width() <= item->width());
            const bool below = label->y() > item->height() / 2;
            QCOMPARE(below, labelsBelow);
        }
        app->click(app->find("navigationItem1", true));
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app->find("explorePage")), patience);
        QVERIFY2(app->errors().isEmpty(), qPrintable(app->errorText()));
    }
};

QTEST_MAIN(MouseTest)
#include "test_qml_mouse.moc"
