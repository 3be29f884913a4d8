// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every card and row that stands for a book opens its book page, by mouse, by touch and by keyboard,
// on every screen that lists books: each section of home, the explore results, the favourites page
// and the downloads screen.
#include "generated_audio.h"
#include "qml_test_app.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QDir>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

using namespace std::chrono_literals;

namespace {

// Generous: the screens load on a machine that may be busy with other builds and tests.
constexpr int patience = 30000;

enum class Input { Mouse, Touch, Keyboard };

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// The item's first descendant (itself included) that is a card or row a user activates.
QQuickItem* firstShownIn(QQuickItem* under, const QString& name)
{
    QList<QQuickItem*> found = QmlTestApp::findAllIn(under, name, true);
    std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).manhattanLength() < b->mapToScene(QPointF()).manhattanLength();
    });
    return found.isEmpty() ? nullptr : found.constFirst();
}

} // namespace

class OpenBookTest : public QObject {
    Q_OBJECT

private:
    TestHttpServer m_server;
    FakeCatalogue m_catalogue{m_server};
    QPointingDevice* m_touchscreen = QTest::createTouchDevice();

    void activate(QmlTestApp& app, QQuickItem* item, Input input)
    {
        // A card is sized when the window next draws; a tap before could miss it.
        app.waitForFrame();
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        switch (input) {
        case Input::Mouse:
            app.click(item);
            break;
        case Input::Touch:
            QTest::touchEvent(app.window(), m_touchscreen).press(0, centre);
            QTest::touchEvent(app.window(), m_touchscreen).release(0, centre);
            break;
        case Input::Keyboard:
            item->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(item->hasActiveFocus());
            QTest::keyClick(app.window(), Qt::Key_Return);
            break;
        }
    }

    // The book page on top, showing `title`.
    static bool bookPageShows(QmlTestApp& app, const QString& title)
    {
        QQuickItem* page = app.find(QStringLiteral("bookPage"), true);
        return page && textOf(QmlTestApp::findIn(page, QStringLiteral("detailTitle"))) == title;
    }

    static void addInputs(const char* road)
    {
        for (const auto& [name, input] : {std::pair("mouse", Input::Mouse), std::pair("touch", Input::Touch),
                                          std::pair("keyboard", Input::Keyboard)})
            QTest::addRow("%s, %s", road, name) << QString::fromLatin1(road) << int(input);
    }

private slots:
    void homeSectionsOpenTheirBook_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("input");
        for (const char* section : {"inProgress", "favorites", "popular", "recent"})
            addInputs(section);
    }

    // Each home row: the book of its first card opens. The rows are filled the ways a user fills
    // them: a book listened to, a favourite, the catalogue's first page and the recent books.
    void homeSectionsOpenTheirBook()
    {
        QFETCH(QString, section);
        QFETCH(int, input);
        QmlTestApp app(m_server.baseUrl());
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(app.evaluate("Catalog.books.count").toInt() == 50 &&
                                     !app.evaluate("Catalog.state.isLoading").toBool(),
                                 patience);
        if (section == u"inProgress")
            syncWait(app.app().audioPlayerService().loadBook(
                book(QStringLiteral("7"), QStringLiteral("Escuchado")), toneChapters(app.rootDir(), {4, 4}),
                1, 2s));
        if (section == u"favorites")
            app.evaluate("Favorites.toggle(Catalog.books.at(2))");

        const QString rowName = section + QStringLiteral("Row");
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = firstShownIn(app.find(rowName, true), QStringLiteral("bookCard"))),
                                 patience);
        const QString title = textOf(QmlTestApp::findIn(card, QStringLiteral("cardTitle")));
        QVERIFY(!title.isEmpty());
        activate(app, card, Input(input));
        QTRY_VERIFY_WITH_TIMEOUT(bookPageShows(app, title), patience);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void otherScreensOpenTheirBook_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("input");
        for (const char* screen : {"explore", "favoritesPage", "downloads"})
            addInputs(screen);
    }

    // The explore results, the favourites page ("Ver todo") and a device book on the downloads
    // screen, each reached the way a user reaches it.
    void otherScreensOpenTheirBook()
    {
        QFETCH(QString, screen);
        QFETCH(int, input);
        QTemporaryDir profile;
        QVERIFY(QDir(profile.path()).mkpath(QStringLiteral("Music/Platero")));
        QVERIFY(QDir(profile.path()).mkpath(QStringLiteral("Downloads")));
        QVERIFY(QDir(profile.path()).mkpath(QStringLiteral("Documents")));
        toneChapters(profile.filePath(QStringLiteral("Music/Platero")), {2});
        QmlTestApp app(m_server.baseUrl(), [&](Config& config) {
            config.environment.insert(QStringLiteral("USERPROFILE"), profile.path());
        });
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(app.evaluate("Catalog.books.count").toInt() == 50 &&
                                     !app.evaluate("Catalog.state.isLoading").toBool(),
                                 patience);

        QString listName;
        QString cardName = QStringLiteral("bookCard");
        if (screen == u"explore") {
            app.click(app.find(QStringLiteral("navigationItem1"), true));
            listName = QStringLiteral("resultList");
        } else if (screen == u"favoritesPage") {
            app.evaluate("Favorites.toggle(Catalog.books.at(4))");
            QQuickItem* seeAll = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((seeAll = app.findNamed(QStringLiteral("Ver todo: Favoritos"))),
                                     patience);
            app.waitForFrame();
            app.click(seeAll);
            QTRY_VERIFY_WITH_TIMEOUT(!app.find(QStringLiteral("navigation"))->property("busy").toBool() &&
                                         QmlTestApp::isShown(app.find(QStringLiteral("favoritesPage"))),
                                     patience);
            listName = QStringLiteral("favoritesList");
        } else {
            app.click(app.find(QStringLiteral("navigationItem2"), true));
            QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find(QStringLiteral("scanButton"))), patience);
            app.click(app.find(QStringLiteral("scanButton"), true));
            listName = QStringLiteral("offlineList");
            cardName = QStringLiteral("offlineRow");
        }

        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = firstShownIn(app.find(listName, true), cardName)), patience);
        const QString title = textOf(QmlTestApp::findIn(
            card, cardName == u"offlineRow" ? QStringLiteral("rowTitle") : QStringLiteral("cardTitle")));
        QVERIFY(!title.isEmpty());
        activate(app, card, Input(input));
        QTRY_VERIFY_WITH_TIMEOUT(bookPageShows(app, title), patience);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }
};

QTEST_MAIN(OpenBookTest)
#include "test_qml_open_book.moc"
