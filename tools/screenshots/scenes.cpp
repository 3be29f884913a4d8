// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scenes.h"

#include "app/app_root.h"
#include "app/book.h"
#include "app/bookmarks.h"
#include "app/download_notifier.h"
#include "app/settings_notifier.h"
#include "records/audiobook.h"
#include "services/archive_api.h"
#include "services/audio_service.h"
#include "services/librivox_api.h"
#include "services/sync_wait.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace {
void collect(QQuickItem* item, const QString& name, QQuickItem*& found)
{
    if (found)
        return;
    if (item->objectName() == name) {
        found = item;
        return;
    }
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

// The first book of the fixture's LibriVox title search for `title`, as the explore screen gets it.
AudiobookPtr catalogueBook(SceneContext& scene, const QString& title)
{
    const QList<AudiobookPtr> found = syncWait(scene.app.librivoxApi().searchAudiobooks(0, title));
    if (!found.isEmpty())
        return found.first();
    Audiobook missing;
    missing.id = QStringLiteral("0");
    missing.title = title;
    return makeAudiobook(missing);
}

void openBook(SceneContext& scene, const AudiobookPtr& book)
{
    QQmlExpression function(qmlContext(&scene.window), &scene.window,
                            QStringLiteral("(function (book) { Navigation.openBook(book) })"));
    function.evaluate().value<QJSValue>().call({qmlEngine(&scene.window)->toScriptValue(Book(book))});
    scene.waitFor([&] {
        QQuickItem* navigation = scene.find(QStringLiteral("navigation"));
        return navigation && !navigation->property("busy").toBool();
    });
}

// Plays the third of the book's chapters from the fixture server.
void playBook(SceneContext& scene, const AudiobookPtr& book)
{
    const ChapterList chapters = syncWait(scene.app.lookups().waitForChapters(book));
    syncWait(scene.app.player().playBook(book, chapters, std::min<int>(2, int(chapters.size()) - 1)));
}

void openPlayer(SceneContext& scene)
{
    QMetaObject::invokeMethod(scene.navigation(), "openPlayer");
    scene.waitFor([&] {
        QQuickItem* navigation = scene.find(QStringLiteral("navigation"));
        return navigation && !navigation->property("busy").toBool();
    });
}
// Plays the book and marks three places in it, two of them with a note.
void markBook(SceneContext& scene, const QString& title)
{
    playBook(scene, catalogueBook(scene, title));
    scene.app.player().pause();
    Bookmarks& bookmarks = scene.app.bookmarks();
    syncWait(bookmarks.addToCurrent(0, 754'000, QStringLiteral("El ciego y el jarro de vino")));
    syncWait(bookmarks.addToCurrent(1, 95'000, QString()));
    syncWait(bookmarks.addToCurrent(2, 1'725'000,
                                    QStringLiteral("Releer: el escudero y la casa vacía, para el club de "
                                                   "lectura del jueves")));
}

// Downloads the first chapters of the first Spanish books of the fixture catalogue, and puts a folder
// of audio files into the user's Music folder, for the device scan to find.
void prepareLibrary(SceneContext& scene, int books = 2)
{
    AppRoot& app = scene.app;
    const QList<AudiobookPtr> found = syncWait(app.archiveApi().searchSpanish(1));
    for (const AudiobookPtr& book : found.mid(0, books)) {
        const ChapterList chapters = syncWait(app.archiveApi().getAudioFiles(*book->archiveIdentifier));
        syncWait(app.downloads().downloadBook(book, chapters.mid(0, 2)));
    }
    const QDir poems(app.config().environment.value(QStringLiteral("USERPROFILE")) +
                     QStringLiteral("/Music/Poemas_escogidos"));
    poems.mkpath(QStringLiteral("."));
    for (const char* name : {"01_Rimas.mp3", "02_Leyendas.mp3"}) {
        QFile file(poems.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(200000, '\0'));
    }
}

// Runs `action` and takes the scene's picture at the first state change of the downloads for which
// `moment` holds.
void pictureWhen(SceneContext& scene, const std::function<bool(const DownloadNotifier&)>& moment,
                 const std::function<void()>& action)
{
    DownloadNotifier& downloads = scene.app.downloads();
    const QMetaObject::Connection watch =
        QObject::connect(&downloads, &DownloadNotifier::stateChanged, &downloads, [&] {
            if (!scene.picture && moment(downloads))
                scene.picture = scene.window.grabWindow();
        });
    action();
    QObject::disconnect(watch);
}

// Drags from `from` by `delta` (window coordinates) with the mouse, in small steps.
void drag(SceneContext& scene, QPointF from, QPointF delta, bool release = true)
{
    QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= 16; ++i)
        QTest::mouseMove(&scene.window, (from + delta * (i / 16.0)).toPoint(), 16);
    if (release)
        QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, (from + delta).toPoint(), 16);
}

// The first item below `within` (in tree order) that is shown, has `name` and has its centre in sight
// inside `within`.
QQuickItem* shownIn(QQuickItem* within, QQuickItem* under, const QString& name)
{
    if (!under || !under->isVisible())
        return nullptr;
    if (under->objectName() == name) {
        const QPointF centre = under->mapToItem(within, QPointF(under->width() / 2, under->height() / 2));
        if (QRectF(0, 0, within->width(), within->height()).contains(centre))
            return under;
    }
    for (QQuickItem* child : under->childItems())
        if (QQuickItem* found = shownIn(within, child, name))
            return found;
    return nullptr;
}

// Shows the scroll bars of `scroller` as a pointer over it would.
void showScrollBars(QQuickItem* scroller)
{
    if (!scroller)
        return;
    for (QQuickItem* child : scroller->childItems())
        if (child->inherits("QQuickScrollBar"))
            child->setProperty("active", true);
}

// Opens the context menu of the first shown `name` below `under` with a right-click, and waits for it.
void openContextMenu(SceneContext& scene, QQuickItem* under, const QString& name)
{
    QQuickItem* item = under ? shownIn(under, under, name) : nullptr;
    if (!item)
        return;
    const QPointF at = item->mapToScene(QPointF(item->width() * 0.6, item->height() * 0.5));
    QTest::mouseClick(&scene.window, Qt::RightButton, Qt::NoModifier, at.toPoint());
    scene.waitFor([&] {
        QQuickItem* entry = scene.find(QStringLiteral("menuPlay"));
        return entry && entry->isVisible() && entry->window() && entry->opacity() == 1.0;
    });
    QTest::qWait(300); // the menu's opening transition
}

// Turns the mouse wheel `notches` times down over `item`.
void turnWheel(SceneContext& scene, QQuickItem* item, int notches)
{
    if (!item)
        return;
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (int i = 0; i < notches; ++i) {
        QWheelEvent event(at, scene.window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&scene.window, &event);
    }
}

} // namespace

QQuickItem* SceneContext::find(const QString& objectName) const
{
    QQuickItem* found = nullptr;
    collect(window.contentItem(), objectName, found);
    return found;
}

QObject* SceneContext::navigation() const
{
    QQmlExpression lookup(qmlContext(&window), &window, QStringLiteral("Navigation"));
    return lookup.evaluate().value<QObject*>();
}

void SceneContext::selectDestination(int index) const
{
    if (QQuickItem* shell = find(QStringLiteral("mainShell")))
        shell->setProperty("currentIndex", index);
}

void SceneContext::loadListeningBook() const
{
    Audiobook book;
    book.id = QStringLiteral("3579");
    book.title = QStringLiteral("Lazarillo de Tormes");
    book.author = QStringLiteral("Anónimo");
    book.totalTimeFormatted = QStringLiteral("03:12:40");
    book.coverUrl = serverUrl.toString() + QStringLiteral("/services/img/lazarillo_0912_librivox");
    book.archiveIdentifier = QStringLiteral("lazarillo_0912_librivox");
    syncWait(app.audioPlayerService().loadBook(makeAudiobook(book), {}, 0));
}

bool SceneContext::waitFor(const std::function<bool()>& condition, int timeoutMs) const
{
    return QTest::qWaitFor(condition, timeoutMs);
}

std::vector<ScreenSize> allSizes()
{
    return {{QStringLiteral("phone"), QSize(400, 800)},
            {QStringLiteral("short"), QSize(1000, 560)},
            {QStringLiteral("rail"), QSize(760, 700)},
            {QStringLiteral("tablet"), QSize(1280, 800)}};
}

std::vector<Scene> allScenes()
{
    return {
        {QStringLiteral("home"), [](SceneContext& scene) { scene.selectDestination(0); }},
        {QStringLiteral("home-offline"), [](SceneContext& scene) { scene.selectDestination(0); }, true},
        {QStringLiteral("home-listening"),
         [](SceneContext& scene) {
             scene.loadListeningBook();
             scene.selectDestination(0);
         }},
        {QStringLiteral("explore"), [](SceneContext& scene) { scene.selectDestination(1); }},
        {QStringLiteral("downloads"), [](SceneContext& scene) { scene.selectDestination(2); }},
        {QStringLiteral("downloads-library"),
         [](SceneContext& scene) {
             prepareLibrary(scene);
             scene.selectDestination(2);
             QTest::qWait(100);
             // The scan finds the device's folder, not the downloaded books again, and reports it.
             if (QQuickItem* button = scene.find(QStringLiteral("scanButton")))
                 QMetaObject::invokeMethod(button, "clicked");
             scene.waitFor([&] { return !scene.app.downloads().state().localBooks.isEmpty(); });
         }},
        {QStringLiteral("downloads-scanning"),
         [](SceneContext& scene) {
             prepareLibrary(scene);
             scene.selectDestination(2);
             QTest::qWait(100);
             pictureWhen(
                 scene, [](const DownloadNotifier& downloads) { return downloads.state().isScanning; },
                 [&] {
                     if (QQuickItem* button = scene.find(QStringLiteral("scanButton")))
                         QMetaObject::invokeMethod(button, "clicked");
                     scene.waitFor([&] { return !scene.app.downloads().state().isScanning; });
                 });
         }},
        {QStringLiteral("downloads-progress"),
         [](SceneContext& scene) {
             prepareLibrary(scene, 1);
             scene.selectDestination(2);
             QTest::qWait(100);
             AppRoot& app = scene.app;
             const QList<AudiobookPtr> found = syncWait(app.archiveApi().searchSpanish(1));
             const AudiobookPtr book = found.value(2);
             if (!book)
                 return;
             const ChapterList chapters = syncWait(app.archiveApi().getAudioFiles(*book->archiveIdentifier));
             pictureWhen(
                 scene,
                 [id = book->id](const DownloadNotifier& downloads) {
                     return downloads.state().isDownloading(id) &&
                            downloads.state().progress.value(id).done >= 1;
                 },
                 [&] { syncWait(app.downloads().downloadBook(book, chapters.mid(0, 3))); });
         }},
        {QStringLiteral("downloads-interrupted"),
         [](SceneContext& scene) {
             prepareLibrary(scene, 1);
             scene.selectDestination(2);
             AppRoot& app = scene.app;
             const QList<AudiobookPtr> found = syncWait(app.archiveApi().searchSpanish(1));
             const AudiobookPtr book = found.value(2);
             if (!book)
                 return;
             ChapterList chapters =
                 syncWait(app.archiveApi().getAudioFiles(*book->archiveIdentifier)).mid(0, 3);
             // The server has lost the last chapter: the download stops part way.
             if (chapters.size() == 3)
                 chapters[2].audioUrl =
                     scene.serverUrl.resolved(QUrl(QStringLiteral("/perdido.mp3"))).toString();
             try {
                 syncWait(app.downloads().downloadBook(book, chapters));
             } catch (const Failure&) {
                 // Its notice shows, as it would to the user.
             }
             scene.waitFor([&] { return scene.find(QStringLiteral("resumeButton")) != nullptr; });
         }},
        {QStringLiteral("downloads-delete"),
         [](SceneContext& scene) {
             prepareLibrary(scene);
             scene.selectDestination(2);
             QTest::qWait(300);
             QQuickItem* row = scene.find(QStringLiteral("offlineRow"));
             if (!row)
                 return;
             const QPointF from = row->mapToScene(QPointF(row->width() - 20, row->height() / 2));
             drag(scene, from, QPointF(-row->width() * 0.8, 0));
             scene.waitFor([&] {
                 QQuickItem* text = scene.find(QStringLiteral("deleteDialogText"));
                 return text && text->isVisible();
             });
         }},
        {QStringLiteral("settings"), [](SceneContext& scene) { scene.selectDestination(3); }},
        {QStringLiteral("detail"),
         [](SceneContext& scene) { openBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo"))); }},
        {QStringLiteral("detail-no-cover"),
         [](SceneContext& scene) {
             openBook(scene, catalogueBook(scene, QStringLiteral("Cuentos escogidos")));
         }},
        {QStringLiteral("detail-long-description"),
         [](SceneContext& scene) {
             Audiobook book = *catalogueBook(scene, QStringLiteral("Marianela"));
             QString description = book.description.value_or(QString());
             for (int i = 0; i < 6; ++i)
                 description +=
                     QStringLiteral(" En el pueblo de Socartes, entre minas y trincheras, la joven "
                                    "Nela guía cada día al hijo ciego de don Francisco por los "
                                    "caminos que él no puede ver.");
             book.description = description;
             openBook(scene, makeAudiobook(book));
         }},
        {QStringLiteral("detail-scrolled"),
         [](SceneContext& scene) {
             openBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.waitFor([&] { return scene.find(QStringLiteral("detailChapters")) != nullptr; });
             if (QQuickItem* scroller = scene.find(QStringLiteral("detailChapters")))
                 scroller->setProperty("contentY", -scroller->property("topMargin").toDouble() + 420);
         }},
        {QStringLiteral("detail-playing"),
         [](SceneContext& scene) {
             const AudiobookPtr book = catalogueBook(scene, QStringLiteral("Lazarillo"));
             playBook(scene, book);
             openBook(scene, book);
         }},
        // A book whose chapters have different readers: the page names them all, and each row its
        // own, here scrolled to the chapters.
        {QStringLiteral("detail-readers"),
         [](SceneContext& scene) {
             openBook(scene, catalogueBook(scene, QStringLiteral("The Autobiography of Benjamin Franklin")));
             scene.waitFor([&] { return scene.find(QStringLiteral("chapterReaders")) != nullptr; });
             if (QQuickItem* scroller = scene.find(QStringLiteral("detailChapters")))
                 scroller->setProperty("contentY",
                                       -std::min(scroller->property("topMargin").toDouble(), 360.0));
         }},
        {QStringLiteral("detail-downloading"),
         [](SceneContext& scene) {
             const AudiobookPtr book = catalogueBook(scene, QStringLiteral("Lazarillo"));
             openBook(scene, book);
             scene.waitFor([&] { return scene.find(QStringLiteral("detailChapters")) != nullptr; });
             // Pictured once the first chapter is on disk, while the others are still coming.
             pictureWhen(
                 scene,
                 [&](const DownloadNotifier& downloads) {
                     return downloads.isDownloading(book->id) &&
                            downloads.state().chaptersDone(book->id) >= 1;
                 },
                 [&] {
                     if (QQuickItem* button = scene.find(QStringLiteral("downloadButton")))
                         QMetaObject::invokeMethod(button, "clicked");
                     scene.waitFor([&] { return scene.app.downloads().isDownloaded(book->id); }, 20000);
                 });
         }},
        {QStringLiteral("player-empty"), [](SceneContext& scene) { openPlayer(scene); }},
        {QStringLiteral("player"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             openPlayer(scene);
         }},
        {QStringLiteral("player-readers"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("The Autobiography of Benjamin Franklin")));
             openPlayer(scene);
         }},
        {QStringLiteral("player-sleep-timer"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Cuentos escogidos")));
             scene.app.player().setSleepTimer(30);
             openPlayer(scene);
         }},
        {QStringLiteral("player-chapter-end"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.app.player().setSpeed(1.25);
             scene.app.player().setSleepTimerAtChapterEnd();
             openPlayer(scene);
         }},
        {QStringLiteral("player-sleep-menu"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.app.player().setSleepTimer(45);
             openPlayer(scene);
             if (QQuickItem* button = scene.find(QStringLiteral("sleepTimerButton")))
                 QMetaObject::invokeMethod(button, "clicked");
             scene.waitFor([&] {
                 QQuickItem* entry = scene.find(QStringLiteral("sleepOptionExtend"));
                 return entry && entry->isVisible() && entry->opacity() == 1.0;
             });
         }},
        {QStringLiteral("player-speed"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.app.player().setSpeed(1.35);
             openPlayer(scene);
             if (QQuickItem* button = scene.find(QStringLiteral("speedChoiceButton")))
                 QMetaObject::invokeMethod(button, "clicked");
             scene.waitFor([&] {
                 QQuickItem* slider = scene.find(QStringLiteral("speedSlider"));
                 return slider && slider->isVisible() && slider->window() && slider->opacity() == 1.0;
             });
             QTest::qWait(300); // the dialog's opening transition
         }},
        {QStringLiteral("player-bookmarks"),
         [](SceneContext& scene) {
             markBook(scene, QStringLiteral("Lazarillo"));
             openPlayer(scene);
             if (QQuickItem* scroller = scene.find(QStringLiteral("playerChapters")))
                 scroller->setProperty("contentY", -scroller->property("topMargin").toDouble() + 520);
         }},
        {QStringLiteral("player-bookmark-add"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.app.player().pause();
             openPlayer(scene);
             if (QQuickItem* button = scene.find(QStringLiteral("addBookmarkButton")))
                 QMetaObject::invokeMethod(button, "clicked");
             scene.waitFor([&] {
                 QQuickItem* field = scene.find(QStringLiteral("bookmarkNoteField"));
                 return field && field->hasActiveFocus();
             });
             for (const QChar c : QStringLiteral("Aquí empieza lo bueno"))
                 QTest::sendKeyEvent(QTest::Click, &scene.window, Qt::Key_unknown, c, Qt::NoModifier);
             QTest::qWait(300); // the dialog's opening transition
         }},
        {QStringLiteral("bookmarks"),
         [](SceneContext& scene) {
             markBook(scene, QStringLiteral("Cuentos escogidos"));
             markBook(scene, QStringLiteral("Lazarillo"));
             QMetaObject::invokeMethod(scene.navigation(), "openBookmarks");
             scene.waitFor([&] {
                 QQuickItem* navigation = scene.find(QStringLiteral("navigation"));
                 return navigation && !navigation->property("busy").toBool();
             });
         }},
        {QStringLiteral("home-in-progress"),
         [](SceneContext& scene) {
             // Two books started, one finished: "En curso" lists the first two, the cards show it.
             playBook(scene, catalogueBook(scene, QStringLiteral("Cuentos escogidos")));
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.app.player().pause();
             scene.app.listening().markFinished(Book(catalogueBook(scene, QStringLiteral("Marianela"))));
             scene.selectDestination(0);
         }},
        {QStringLiteral("home-finished"),
         [](SceneContext& scene) {
             // The book in the player is finished: its card under "Continuar escuchando" shows the mark.
             const AudiobookPtr book = catalogueBook(scene, QStringLiteral("Lazarillo"));
             playBook(scene, book);
             scene.app.player().pause();
             scene.app.listening().markFinished(Book(book));
             scene.selectDestination(0);
         }},
        {QStringLiteral("detail-progress"),
         [](SceneContext& scene) {
             const AudiobookPtr book = catalogueBook(scene, QStringLiteral("Lazarillo"));
             playBook(scene, book);
             scene.app.player().pause();
             openBook(scene, book);
             scene.waitFor([&] { return scene.find(QStringLiteral("detailChapters")) != nullptr; });
             if (QQuickItem* scroller = scene.find(QStringLiteral("detailChapters")))
                 scroller->setProperty("contentY", -scroller->property("topMargin").toDouble() + 300);
         }},
        {QStringLiteral("settings-listening"),
         [](SceneContext& scene) {
             scene.app.settings().setDefaultSpeed(1.25);
             scene.app.settings().setSkipBackSeconds(30);
             scene.selectDestination(3);
             QTest::qWait(100);
             if (QQuickItem* list = scene.find(QStringLiteral("settingsList")))
                 list->setProperty("contentY", 200);
         }},
        {QStringLiteral("shell-mini-player"),
         [](SceneContext& scene) {
             playBook(scene, catalogueBook(scene, QStringLiteral("Lazarillo")));
             scene.app.player().setSleepTimer(30);
             scene.selectDestination(1);
         }},
        {QStringLiteral("explore-menu"),
         [](SceneContext& scene) {
             // The results scrolled a little with their scroll bar shown, the chips moved by the wheel,
             // and a card's context menu open.
             scene.selectDestination(1);
             scene.waitFor([&] { return scene.find(QStringLiteral("bookCard")) != nullptr; });
             QTest::qWait(300);
             turnWheel(scene, scene.find(QStringLiteral("categoryStrip")), 3);
             QQuickItem* results = scene.find(QStringLiteral("resultList"));
             if (results)
                 results->setProperty("contentY", results->property("contentY").toDouble() + 200);
             QTest::qWait(100);
             showScrollBars(results);
             showScrollBars(scene.find(QStringLiteral("categoryStrip")));
             openContextMenu(scene, results, QStringLiteral("bookCard"));
         }},
        {QStringLiteral("home-menu"),
         [](SceneContext& scene) {
             // A row moved by the wheel, with its scroll bar, and a card's context menu.
             scene.selectDestination(0);
             scene.waitFor([&] { return scene.find(QStringLiteral("popularRow")) != nullptr; });
             QTest::qWait(300);
             QQuickItem* row = scene.find(QStringLiteral("popularRow"));
             turnWheel(scene, row, 2);
             QTest::qWait(100);
             showScrollBars(row);
             showScrollBars(scene.find(QStringLiteral("homeList")));
             openContextMenu(scene, row, QStringLiteral("bookCard"));
         }},
        {QStringLiteral("downloads-menu"),
         [](SceneContext& scene) {
             // Each downloaded row's delete button, and a row's context menu.
             prepareLibrary(scene);
             scene.selectDestination(2);
             scene.waitFor([&] { return scene.find(QStringLiteral("offlineRow")) != nullptr; });
             QTest::qWait(300);
             openContextMenu(scene, scene.find(QStringLiteral("offlineList")), QStringLiteral("offlineRow"));
         }},
        {QStringLiteral("detail-chapter-menu"),
         [](SceneContext& scene) {
             // A chapter's context menu on the book's page, with the mini player at its foot.
             const AudiobookPtr book = catalogueBook(scene, QStringLiteral("Lazarillo"));
             playBook(scene, book);
             scene.app.player().pause();
             openBook(scene, book);
             scene.waitFor([&] { return scene.find(QStringLiteral("chapterRow")) != nullptr; });
             QQuickItem* chapters = scene.find(QStringLiteral("detailChapters"));
             if (chapters)
                 chapters->setProperty("contentY", -chapters->property("topMargin").toDouble() + 420);
             QTest::qWait(100);
             showScrollBars(chapters);
             openContextMenu(scene, chapters, QStringLiteral("chapterRow"));
         }},
        {QStringLiteral("settings-changed"),
         [](SceneContext& scene) {
             // Stored choices, shown once read, and the thumb held so that its value shows.
             scene.app.settings().setVolume(0.75);
             scene.app.settings().setVolumeBoost(true);
             scene.selectDestination(3);
             QTest::qWait(100);
             if (QQuickItem* slider = scene.find(QStringLiteral("volumeSlider"))) {
                 auto* thumb = slider->property("handle").value<QQuickItem*>();
                 if (thumb) {
                     const QPointF at = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
                     QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
                 }
             }
         }},
    };
}
