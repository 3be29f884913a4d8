// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bookmarks on screen: made with a note in the player, listed there, gone back to and deleted;
// and the list of every book's bookmarks, reached from the downloads screen, opening a bookmark's book
// in the player. Real libmpv with ao=null.
#include "app/bookmarks.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "services/audio_service.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QFileInfo>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

constexpr int slow = 20000; // ms; generous, the machine is shared

// The player page alone on a navigation stack, as the app pushes it.
const QByteArray playerScene = R"(
import QtQuick
import QtQuick.Controls
import Quillora

ApplicationWindow {
    StackView {
        anchors.fill: parent
        initialItem: PlayerPage {}
    }
}
)";

AudiobookPtr deviceBook(const QString& id, const QString& title)
{
    Audiobook fields;
    fields.id = QStringLiteral("local_") + id;
    fields.title = title;
    return makeAudiobook(fields);
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// A shown button by its text.
QQuickItem* shownButton(QmlTestApp& app, const QString& text)
{
    std::function<QQuickItem*(QQuickItem*)> visit = [&](QQuickItem* item) -> QQuickItem* {
        if (!item->isVisible())
            return nullptr;
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = visit(child))
                return found;
        }
        return nullptr;
    };
    return visit(app.window()->contentItem());
}

void play(QmlTestApp& app, const AudiobookPtr& book, const ChapterList& chapters, int index)
{
    syncWait(app.app().player().playBook(book, chapters, index), std::chrono::milliseconds(slow));
}

} // namespace

class BookmarksScreenTest : public QObject {
    Q_OBJECT

private slots:
    void madeListedVisitedAndDeletedInThePlayer()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene, QSize(400, 1400)), qPrintable(app.errorText()));
        AudioPlayerService& playback = app.app().audioPlayerService();
        play(app, deviceBook("m", "Marianela"), toneChapters(app.rootDir(), {60, 60}), 0);
        playback.pause();
        playback.seek(std::chrono::seconds(20));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 20000) < 500, slow);
        QVERIFY(QmlTestApp::isShown(app.find("noBookmarks")));
        QVERIFY(!app.find("exportBookmarksButton")->isEnabled());

        // "Añadir marcador" asks for a note, at the place the player is.
        app.click(app.findNamed("Añadir marcador"));
        QQuickItem* field = nullptr;
        QVERIFY(
            QmlTestApp::waitFor([&] { return (field = app.find("bookmarkNoteField", true)) != nullptr; }));
        QVERIFY(QmlTestApp::waitFor([&] { return field->hasActiveFocus(); }));
        QCOMPARE(textOf(app.find("dialogTitle", true)), QStringLiteral("Añadir marcador"));
        QCOMPARE(textOf(app.find("bookmarkPlace", true)), QStringLiteral("Capítulo 1 · 00:20"));
        app.type("Nela canta", true);

        QQuickItem* row = nullptr;
        QVERIFY(QmlTestApp::waitFor([&] { return (row = app.find("bookmarkRow", true)) != nullptr; }, slow));
        QCOMPARE(row->property("title").toString(), QStringLiteral("00:20 · Capítulo 1"));
        QCOMPARE(textOf(QmlTestApp::findIn(row, "bookmarkNote")), QStringLiteral("Nela canta"));
        QVERIFY(!textOf(QmlTestApp::findIn(row, "bookmarkDate")).isEmpty());
        QCOMPARE(QmlTestApp::accessibleName(row), QStringLiteral("Marcador: Capítulo 1, 00:20"));
        QVERIFY(!QmlTestApp::isShown(app.find("noBookmarks")));
        QVERIFY(app.find("exportBookmarksButton")->isEnabled());

        // From the second chapter, a tap on the bookmark goes back to its place.
        syncWait(playback.playChapter(1), std::chrono::milliseconds(slow));
        playback.pause();
        // Until it has faded out, the dialog takes the taps meant for the page.
        QVERIFY(QmlTestApp::waitFor([&] { return !app.find("dialogTitle", true); }));
        app.click(row);
        QTRY_COMPARE_WITH_TIMEOUT(playback.currentIndex(), 0, slow);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 20000) < 1000, slow);

        // Deleting asks first; "Cancelar" keeps it, "Eliminar" removes it, also from the database.
        app.click(QmlTestApp::findIn(row, "bookmarkDelete"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("dialogCancel", true) != nullptr; }));
        QCOMPARE(textOf(app.find("dialogTitle", true)), QStringLiteral("Eliminar marcador"));
        app.waitForFrame();
        app.click(app.find("dialogCancel", true));
        QVERIFY(QmlTestApp::waitFor([&] { return !app.find("dialogCancel", true); }));
        QCOMPARE(app.app().bookmarks().current()->count(), 1);
        app.click(QmlTestApp::findIn(row, "bookmarkDelete"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("dialogConfirm", true) != nullptr; }));
        app.waitForFrame();
        app.click(app.find("dialogConfirm", true));
        QVERIFY(QmlTestApp::waitFor([&] { return !app.find("bookmarkRow", true); }));
        QVERIFY(QmlTestApp::isShown(app.find("noBookmarks")));
        QTRY_VERIFY_WITH_TIMEOUT(syncWait(app.app().records().bookmarks()).isEmpty(), 30000);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // The export offers a file named after the book in the user's Documents folder, made when the
    // account has none yet, so that the file dialog opens there; its button says what it does.
    void exportOpensTheDialogInTheExportFolder()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.loadQml(playerScene, QSize(400, 1400)), qPrintable(app.errorText()));
        const QString folder = app.app().config().exportDir;
        QVERIFY(!QFileInfo::exists(folder));
        play(app, deviceBook("m", "Marianela"), toneChapters(app.rootDir(), {60}), 0);
        app.app().audioPlayerService().pause();
        app.click(app.findNamed("Añadir marcador"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("bookmarkNoteField", true) != nullptr; }));
        app.type("Nela canta", true);
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("bookmarkRow", true) != nullptr; }, slow));
        QVERIFY(QmlTestApp::waitFor([&] { return !app.find("dialogTitle", true); }));

        app.click(app.find("exportBookmarksButton"));
        // Qt's own dialog where the desktop has none: its buttons have no accessible name.
        QQuickItem* save = nullptr;
        QVERIFY(QmlTestApp::waitFor([&] { return (save = shownButton(app, "Guardar")) != nullptr; }));
        QVERIFY(QFileInfo(folder).isDir());
        auto* dialog = app.window()->findChild<QObject*>("exportDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(folder));
        QCOMPARE(dialog->property("selectedFile").toUrl(),
                 QUrl::fromLocalFile(folder + "/Marcadores - Marianela.txt"));

        // Saving there writes the bookmarks and says where.
        app.waitForFrame();
        app.click(save);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + "/Marcadores - Marianela.txt"), slow);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void everyBookmarkFromTheDownloadsScreen()
    {
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(QSize(400, 800)), qPrintable(app.errorText()));
        AppRoot& root = app.app();
        const AudiobookPtr marianela = deviceBook("m", "Marianela");
        const AudiobookPtr trafalgar = deviceBook("t", "Trafalgar");
        const ChapterList chapters = toneChapters(app.rootDir(), {60, 60});
        // Device books: their chapters come from the stored scan.
        syncWait(root.records().replaceScan(
            {{marianela->id, marianela->toJsonText(), chaptersToJsonText(chapters)},
             {trafalgar->id, trafalgar->toJsonText(), chaptersToJsonText(chapters)}}));
        play(app, marianela, chapters, 1);
        syncWait(root.bookmarks().addToCurrent(1, 30000, "La despedida"));
        play(app, trafalgar, chapters, 0);
        root.audioPlayerService().pause();

        app.find("mainShell")->setProperty("currentIndex", 2);
        QVERIFY(QmlTestApp::waitFor([&] { return app.findNamed("Marcadores") != nullptr; }));
        app.click(app.findNamed("Marcadores"));
        QQuickItem* page = nullptr;
        QVERIFY(QmlTestApp::waitFor([&] { return (page = app.find("bookmarksPage", true)) != nullptr; }));
        QQuickItem* navigation = app.find("navigation");
        QVERIFY(QmlTestApp::waitFor([&] { return !navigation->property("busy").toBool(); }));
        QCOMPARE(textOf(QmlTestApp::findIn(page, "bookmarkBook", true)), QStringLiteral("Marianela"));
        QQuickItem* row = QmlTestApp::findIn(page, "bookmarkRow", true);
        QVERIFY(row);
        QCOMPARE(row->property("title").toString(), QStringLiteral("00:30 · Capítulo 2"));

        // The row and its buttons take the keyboard focus in turn.
        QStringList names;
        for (QQuickItem* item : app.focusChain())
            names << QmlTestApp::accessibleName(item);
        const qsizetype at = names.indexOf(QStringLiteral("Marcador: Capítulo 2, 00:30"));
        QVERIFY2(at >= 0, qPrintable(names.join(", ")));
        QCOMPARE(names.mid(at, 3),
                 (QStringList{"Marcador: Capítulo 2, 00:30", "Editar nota", "Eliminar marcador"}));

        // A tap opens the bookmark's book in the player, at its place.
        app.click(row);
        QVERIFY(QmlTestApp::waitFor([&] { return app.find("playerPage", true) != nullptr; }, slow));
        QCOMPARE(root.audioPlayerService().currentBook()->id, marianela->id);
        QCOMPARE(root.audioPlayerService().currentIndex(), 1);
        QVERIFY(std::abs(root.audioPlayerService().positionMs() - 30000) < 2000);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }
};

QTEST_MAIN(BookmarksScreenTest)
#include "test_qml_bookmarks.moc"
