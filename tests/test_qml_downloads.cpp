// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/download_notifier.h"
#include "app/format.h"
#include "app/player.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/preferences.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Drives the downloads screen of the real QML app against a local HTTP server and temporary
// folders. Each test builds its own Screen, puts files on disk or runs downloads through the
// notifier, opens the page, acts with synthetic clicks and drags, and compares the visible Spanish
// texts with the notifier, the records and the disk. The interface updates asynchronously, so most
// expectations after an action are polled until a generous limit. Tests end by checking that the
// screen's own QML files gave no warnings. The import links in the app's static QML plugin.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// How long a wait for what the screen shows may take on a loaded machine.
constexpr int patience = 30000;

// A null item yields a marker text instead of a crash, so a comparison against an absent item
// fails with a readable value.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The app with a device profile folder (USERPROFILE) beside it, on the downloads destination.
struct Screen {
    TestHttpServer server;
    QTemporaryDir profileDir;
    // Declared last and so destroyed first: the app goes away before the server and the profile
    // folder it uses.
    std::unique_ptr<QmlTestApp> app;

    Screen()
    {
        // The callback adjusts the configuration, so the app sees the temporary folder as the
        // user's profile instead of the real one of the machine running the test.
        app = std::make_unique<QmlTestApp>(server.baseUrl(), [this](Config& config) {
            config.environment.insert(QStringLiteral("USERPROFILE"), profileDir.path());
        });
        // The folders exist even when a test puts nothing in them, so a scan that finds nothing
        // differs from one that cannot read the folders, which failedScan() sets up on purpose.
        for (const char* folder : {"Downloads", "Music", "Documents"})
            QDir(profileDir.path()).mkpath(QString::fromLatin1(folder));
    }

    QString profile(const QString& rest) const { return profileDir.filePath(rest); }
    QString documents(const QString& rest) const { return app->app().config().documentsDir + "/" + rest; }
    // The paths given start with a slash, so resolving them replaces the whole path of the base
    // address and keeps its host and port.
    QUrl url(const QByteArray& path) const
    {
        return server.baseUrl().resolved(QUrl(QString::fromLatin1(path)));
    }
    DownloadNotifier& downloads() { return app->app().downloads(); }

    // Returns false when the QML does not load or the page does not appear in time; callers then
    // print the app's error text. Files and downloads prepared before this call are there when the
    // page first shows.
    bool open()
    {
        if (!app->load())
            return false;
        app->click(app->find(QStringLiteral("navigationItem2")));
        return QmlTestApp::waitFor(
            [&] { return QmlTestApp::isShown(app->find(QStringLiteral("downloadsPage"))); }, patience);
    }

    QQuickItem* find(const char* name) const { return app->find(QString::fromLatin1(name), true); }
    QList<QQuickItem*> rows() const { return app->findAll(QStringLiteral("offlineRow"), true); }
    // Searches the current rows afresh at each call and returns the first whose title matches
    // exactly, or null when there is none, which lets callers poll until a row appears.
    QQuickItem* row(const QString& title) const
    {
        for (QQuickItem* row : rows())
            if (textOf(QmlTestApp::findIn(row, QStringLiteral("rowTitle"))) == title)
                return row;
        return nullptr;
    }
    QStringList rowTitles() const
    {
        QList<QQuickItem*> found = rows();
        // Sorted by position, so the result is the order the user sees, whatever order the item
        // search returns. The y values are relative to the parent item, so they are comparable
        // between rows of the same list.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList titles;
        for (QQuickItem* row : found)
            titles << textOf(QmlTestApp::findIn(row, QStringLiteral("rowTitle")));
        return titles;
    }
    QString notice() const { return barText("snackbar"); }
    // The shell's notice of a failure.
    QString failureNotice() const { return barText("noticeBar"); }
    // Gives an empty string when the bar is absent or hidden, so a poll for a given text also
    // waits until the bar is really on screen.
    QString barText(const char* name) const
    {
        QQuickItem* bar = find(name);
        return bar && QmlTestApp::isShown(bar)
                   ? textOf(QmlTestApp::findIn(bar, QStringLiteral("snackBarText")))
                   : QString();
    }

    // Drags a row from near its trailing edge towards its leading edge by most of its width.
    void swipeLeft(QQuickItem* row)
    {
        // Laid out first: a row placed in a layout's pending pass would move under the drag.
        app->waitForFrame();
        // For a row 400 wide the drag starts at x = 380, at half the height, and moves by -320 to
        // end at x = 60. It is mapped to scene coordinates because the drag acts on the window,
        // not on the row.
        const QPointF from = row->mapToScene(QPointF(row->width() - 20, row->height() / 2));
        app->drag(from, QPointF(-row->width() * 0.8, 0), 16);
    }
    // Swipes `row` left and counts the steps its swipe moved by: none when the row cannot be swiped.
    int swipeMoves(QQuickItem* row)
    {
        // The spy must be connected before the drag to count its steps. The signal is named as a
        // string because the swipe object is reached only as a plain QObject.
        QSignalSpy moved(row->property("swipe").value<QObject*>(), SIGNAL(positionChanged()));
        swipeLeft(row);
        return int(moved.count());
    }
    // The position is 0 for a closed row and -1 for one swiped fully to the left. The row must
    // have a swipe object, since the pointer is used unchecked.
    static double swipePosition(QQuickItem* row)
    {
        return row->property("swipe").value<QObject*>()->property("position").toDouble();
    }

    // The QML warnings that come from the downloads screen's own files.
    QString screenWarnings() const
    {
        // Warnings from other QML files are left out, so they do not fail these tests. Joining the
        // rest into one text makes a failed comparison with the empty string print the warnings
        // themselves.
        static const QStringList own{"DownloadsPage.qml", "OfflineBookRow.qml", "ProgressRing.qml",
                                     "Snackbar.qml"};
        QStringList lines;
        for (const QQmlError& error : app->errors())
            if (own.contains(error.url().fileName()))
                lines << error.toString();
        return lines.join('\n');
    }
};

// An MP3 file (one silent frame) with an ID3v2.3 tag naming its album and artist and carrying a
// front cover.
QByteArray taggedMp3(const QByteArray& album, const QByteArray& artist)
{
    // A frame is a four-letter name, a big-endian size of the body alone, two zero flag bytes and
    // the body. Unlike the size in the tag's header, this one uses all eight bits of each byte.
    const auto frame = [](const char* id, const QByteArray& body) {
        char size[4];
        qToBigEndian(quint32(body.size()), size);
        return QByteArray(id) + QByteArray(size, 4) + QByteArray(2, '\0') + body;
    };
    // A real, decodable picture is needed because the app has to get a cover out of it; the image
    // is encoded to PNG in memory.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Each text starts with its encoding byte. The picture's body starts with an encoding byte,
    // the zero-terminated MIME type, the type for a front cover and an empty description. The
    // length 13 is given explicitly because the literal contains zero bytes, at which it would
    // otherwise end.
    const QByteArray frames = frame("TALB", '\3' + album) + frame("TPE1", '\3' + artist) +
                              frame("APIC", QByteArray("\0image/png\0\3\0", 13) + png);
    QByteArray tag("ID3\3\0\0", 6);
    // The header stores the size in four bytes of seven bits each, highest first. A size of 300
    // becomes 0, 0, 2, 44, since 2 * 128 + 44 = 300. The size covers the frames but not the header
    // itself.
    for (int shift : {21, 14, 7, 0})
        tag.append(char((frames.size() >> shift) & 0x7F));
    QByteArray mp3(417, '\0');
    // Four bytes replace four bytes, so the audio frame keeps its length of 417.
    mp3.replace(0, 4, QByteArray("\xFF\xFB\x90\xC0", 4));
    return tag + frames + mp3;
}

// What the scan controls show, taken at every state change while a scan runs.
struct ScanControls {
    bool actionEnabled;
    bool ringShown;
    bool buttonEnabled;
    QString buttonText;
};

// Needs the downloads page to be open: the top bar action and the button are used without a null
// check.
ScanControls controlsOf(const Screen& screen)
{
    return {screen.find("scanAction")->isEnabled(), QmlTestApp::isShown(screen.app->find("scanRing")),
            screen.find("scanButton")->isEnabled(), textOf(screen.find("scanButton"))};
}

} // namespace

// The test runner calls the private slots, while scanFrom() stands in a plain private section so
// that it is not run as a test. No state is shared between tests.
class DownloadsScreenTest : public QObject {
    Q_OBJECT

private:
    // Runs a scan from one of the two controls and checks the controls during and after it.
    static void scanFrom(Screen& screen, const char* control)
    {
        // Recorded from the signal rather than polled, because a scan of a few small files can be
        // over before a poll would see it running.
        QList<ScanControls> whileScanning;
        bool finished = false;
        DownloadNotifier& downloads = screen.downloads();
        // Qt calls slots in the order they were connected, so handlers that the open page
        // connected to this signal earlier have already run when the controls are read here.
        QMetaObject::Connection watch =
            QObject::connect(&downloads, &DownloadNotifier::stateChanged, &downloads, [&] {
                if (downloads.state().isScanning)
                    whileScanning << controlsOf(screen);
                else
                    finished = true;
            });
        screen.app->click(screen.find(control));
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        // The handler writes to this function's local variables, and the notifier lives on and
        // will signal later changes, so the connection ends here.
        QObject::disconnect(watch);

        // Without this check the loop below would pass on an empty list, having tested nothing
        // about a running scan.
        QVERIFY(!whileScanning.isEmpty());
        for (const ScanControls& shown : whileScanning) {
            QVERIFY(!shown.actionEnabled);
            QVERIFY(shown.ringShown);
            QVERIFY(!shown.buttonEnabled);
            QCOMPARE(shown.buttonText, QStringLiteral("Buscando..."));
        }
        const ScanControls after = controlsOf(screen);
        QVERIFY(after.actionEnabled && after.buttonEnabled && !after.ringShown);
        QCOMPARE(after.buttonText, QStringLiteral("Buscar en el dispositivo"));
    }

private slots:
    // No file is placed and nothing is downloaded before opening, so the page has to show its
    // empty state: no rows, no storage panel and no count line, with both scan controls ready for
    // use.
    void emptyLibrary()
    {
        Screen screen;
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));

        QVERIFY(!screen.find("storagePanel"));
        QVERIFY(!screen.find("countLine"));
        QVERIFY(screen.rows().isEmpty());
        QCOMPARE(textOf(screen.find("emptyTitle")), QStringLiteral("No hay descargas"));
        QCOMPARE(
            textOf(screen.find("emptyHint")),
            QStringLiteral("Pulsa el botón para buscar audiolibros en Descargas, Música y otras carpetas"));
        const ScanControls controls = controlsOf(screen);
        QVERIFY(controls.actionEnabled && controls.buttonEnabled && !controls.ringShown);
        QCOMPARE(controls.buttonText, QStringLiteral("Buscar en el dispositivo"));
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // Supplies the rows for scanOutcome(), which runs once for each. The column names and types
    // must match what that test fetches.
    void scanOutcome_data()
    {
        QTest::addColumn<QStringList>("audioFiles"); // below the profile folder
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("titles");

        // A book is a folder, not a file: three files in two folders count as 2 books. The titles
        // come from the folder names, with underscores and hyphens turned into spaces.
        QTest::newRow("two folders, from the button")
            << QStringList{"Music/Don_Quijote/01.mp3", "Music/Don_Quijote/02.mp3",
                           "Downloads/La-Regenta/a.ogg"}
            << QByteArray("scanButton") << "Se encontraron 2 audiolibros"
            << QStringList{"Don Quijote", "La Regenta"}; // in order of their titles
        // One result checks the singular wording of the notice, another audio extension and the
        // second scan control.
        QTest::newRow("one folder, from the top bar")
            << QStringList{"Documents/Cuentos/c.m4b"} << QByteArray("scanAction")
            << "Se encontró 1 audiolibro" << QStringList{"Cuentos"};
        // A text file is not counted as a book, so the scan succeeds with an empty result and
        // still gives a notice.
        QTest::newRow("nothing found") << QStringList{"Music/notas.txt"} << QByteArray("scanButton")
                                       << "No se encontraron audiolibros en el dispositivo" << QStringList{};
    }

    void scanOutcome()
    {
        QFETCH(QStringList, audioFiles);
        QFETCH(QByteArray, control);
        QFETCH(QString, notice);
        QFETCH(QStringList, titles);

        Screen screen;
        // The files are created before the scan starts; they need no valid audio in them for their
        // folder to be listed.
        for (const QString& file : audioFiles)
            touch(screen.profile(file));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));

        scanFrom(screen, control.constData());
        QTRY_COMPARE_WITH_TIMEOUT(screen.notice(), notice, patience);
        QVERIFY(QmlTestApp::isShown(screen.find("snackbar")));

        // Polled apart from the notice, as the list and the notice need not change in the same
        // moment.
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), titles, patience);
        for (QQuickItem* row : screen.rows())
            QCOMPARE(textOf(QmlTestApp::findIn(row, "rowSubtitle")), QStringLiteral("Archivo local"));
        if (titles.isEmpty()) {
            QVERIFY(!screen.find("countLine"));
            QVERIFY(screen.find("emptyTitle"));
        } else {
            // With two books this reads "2 del dispositivo · 0 descargados": books found by a scan
            // never add to the downloaded count.
            QCOMPARE(textOf(screen.find("countLine")),
                     QStringLiteral("%1 del dispositivo · 0 descargados").arg(titles.size()));
            QVERIFY(!screen.find("emptyTitle"));
        }
        // Nothing was downloaded, so there is no space to show.
        QVERIFY(!screen.find("storagePanel"));
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // A device book's row shows what its files say: the cover and the author from the tags, and its
    // length; a book without tags shows its folder and its length.
    void deviceRowsShowTheirTags()
    {
        Screen screen;
        QFile tagged(screen.profile("Music/Carpeta/1.mp3"));
        // The folder is made first because opening a file for writing does not create missing
        // folders. The path is absolute, so the current directory plays no part.
        QVERIFY(QDir().mkpath(screen.profile("Music/Carpeta")) && tagged.open(QIODevice::WriteOnly));
        tagged.write(taggedMp3("Marianela", "Benito Pérez Galdós"));
        // Closing writes out buffered data, so the scan reads the complete tag and audio.
        tagged.close();
        touch(screen.profile("Music/Sin etiquetas/1.mp3"));
        touch(screen.profile("Music/Sin etiquetas/2.mp3"));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));
        scanFrom(screen, "scanButton");
        // The tagged book is listed under its album, "Marianela", and not under its folder,
        // "Carpeta". The untagged one falls back to the folder name.
        QTRY_VERIFY_WITH_TIMEOUT(screen.rowTitles() == QStringList({"Marianela", "Sin etiquetas"}), 30000);

        const QList<QQuickItem*> rows = screen.rows();
        QQuickItem* cover = QmlTestApp::findIn(rows[0], "rowCover", true);
        QVERIFY(cover);
        // The picture embedded in the tag reaches the row through a local file, hence the file
        // URL.
        QVERIFY(cover->property("source").toString().startsWith("file://"));
        QCOMPARE(textOf(QmlTestApp::findIn(rows[0], "rowDetails", true)),
                 QString::fromUtf8("Benito Pérez Galdós · 1 archivo"));
        // Without a tag there is neither cover nor author, so the details hold the number of files
        // alone, in the plural for two.
        QVERIFY(!QmlTestApp::findIn(rows[1], "rowCover", true));
        QCOMPARE(textOf(QmlTestApp::findIn(rows[1], "rowDetails", true)), QStringLiteral("2 archivos"));
        for (QQuickItem* row : rows)
            QCOMPARE(textOf(QmlTestApp::findIn(row, "rowSubtitle")), QStringLiteral("Archivo local"));
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // A failed scan is a notice offering to try again, and leaves the list as it was.
    void failedScan()
    {
        Screen screen;
        touch(screen.profile("Music/Platero/1.mp3"));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));
        // The first scan has to succeed so that there is a row the failing one could wrongly
        // remove.
        scanFrom(screen, "scanButton");
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), QStringList{"Platero"}, patience);

        // Files in place of all the user's folders make the next scan fail.
        for (const char* folder : {"Downloads", "Music", "Documents"}) {
            // The folder has to go first, since a file cannot be created under a name that a
            // folder holds. This also deletes the book's audio, yet its row is expected to stay.
            QVERIFY(QDir(screen.profile(folder)).removeRecursively());
            touch(screen.profile(folder));
        }
        scanFrom(screen, "scanAction");

        // Waits until the error is set before it is dereferenced on the next line.
        QTRY_VERIFY_WITH_TIMEOUT(screen.downloads().state().scanError, patience);
        const QString error = *screen.downloads().state().scanError;
        QCOMPARE(error, QStringLiteral("No se pudo leer la carpeta de audiolibros."));
        QTRY_COMPARE_WITH_TIMEOUT(screen.failureNotice(), error, patience);
        QVERIFY(QmlTestApp::isShown(screen.find("snackBarAction")));
        QCOMPARE(screen.rowTitles(), QStringList{"Platero"});
        QCOMPARE(textOf(screen.find("countLine")), QStringLiteral("1 del dispositivo · 0 descargados"));
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // A downloaded book is not found again by the scan; only downloaded rows can be swiped, and only
    // a confirmed swipe deletes one.
    void swipeToDelete()
    {
        Screen screen;
        screen.server.route("/m/1.mp3", audio(524288));
        screen.server.route("/m/2.mp3", audio(524288));
        const AudiobookPtr marianela = book("marianela", "Marianela");
        // Both chapters are on disk before the page opens, so it has to show a download made
        // earlier. Two chapters of 524288 bytes take 1048576 in all, shown as 1,0 MB.
        syncWait(screen.downloads().downloadBook(
            marianela, {chapterAt("c1", screen.url("/m/1.mp3")), chapterAt("c2", screen.url("/m/2.mp3"))}));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(screen.find("storageText")), QStringLiteral("Espacio usado: 1,0 MB"),
                                  patience);
        QCOMPARE(screen.rowTitles(), QStringList{"Marianela"});
        QCOMPARE(textOf(QmlTestApp::findIn(screen.row("Marianela"), "rowSubtitle")),
                 QStringLiteral("Listo para escuchar sin conexión"));
        // The count line is absent while there are no device books, even with a download in the
        // list; it appears after the scan below.
        QVERIFY(!screen.find("countLine"));

        touch(screen.profile("Music/Platero/1.mp3"));
        scanFrom(screen, "scanButton");
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), (QStringList{"Marianela", "Platero"}), patience);
        QCOMPARE(textOf(screen.find("countLine")), QStringLiteral("1 del dispositivo · 1 descargado"));

        // The device row does not move, and the drag is not a tap either.
        QQuickItem* deviceRow = screen.row("Platero");
        QVERIFY(deviceRow);
        // Zero steps means that the drag did not move the row at all, which is stricter than
        // finding it closed again afterwards.
        QCOMPARE(screen.swipeMoves(deviceRow), 0);
        QCOMPARE(Screen::swipePosition(deviceRow), 0.0);
        QVERIFY(!screen.app->find("dialogText", true));
        // A drag taken for a tap would have opened the book's detail page.
        QVERIFY(!screen.app->find("bookPage"));

        const QString folder = screen.documents("downloads/marianela");
        QQuickItem* downloadedRow = screen.row("Marianela");
        QVERIFY(downloadedRow);
        // Expects a closed row and leaves the dialog open, so each use must be followed by an
        // answer. The same row item serves every time, so refusing must not recreate it. The row
        // stays fully swiped while the question is open.
        auto swipeAndAsk = [&] {
            screen.swipeLeft(downloadedRow);
            QTRY_VERIFY_WITH_TIMEOUT(screen.app->find("dialogText", true), patience);
            QCOMPARE(textOf(screen.app->find("dialogText", true)),
                     QStringLiteral("¿Eliminar \"Marianela\" del dispositivo?"));
            QCOMPARE(textOf(screen.app->find("dialogTitle", true)), QStringLiteral("Eliminar descarga"));
            QCOMPARE(textOf(screen.app->find("dialogCancel", true)), QStringLiteral("Cancelar"));
            QCOMPARE(textOf(screen.app->find("dialogConfirm", true)), QStringLiteral("Eliminar"));
            QCOMPARE(Screen::swipePosition(downloadedRow), -1.0);
        };

        // "Cancelar", Escape and a tap outside the dialog all keep the row and its files.
        swipeAndAsk();
        screen.app->click(screen.app->find("dialogCancel", true));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.app->find("dialogText", true), patience);
        // The row slides back after the dialog closes; the next swipe has to start from a closed
        // row.
        QTRY_COMPARE_WITH_TIMEOUT(Screen::swipePosition(downloadedRow), 0.0, patience);
        swipeAndAsk();
        QTest::keyClick(screen.app->window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.app->find("dialogText", true), patience);
        QTRY_COMPARE_WITH_TIMEOUT(Screen::swipePosition(downloadedRow), 0.0, patience);
        swipeAndAsk();
        screen.app->click(screen.app->find("downloadsPage"), QPointF(10, 10)); // outside the dialog
        QTRY_VERIFY_WITH_TIMEOUT(!screen.app->find("dialogText", true), patience);
        QTRY_COMPARE_WITH_TIMEOUT(Screen::swipePosition(downloadedRow), 0.0, patience);
        QCOMPARE(screen.rowTitles(), (QStringList{"Marianela", "Platero"}));
        // One file per chapter is still there, so refusing three times deleted nothing.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        QVERIFY(screen.downloads().isDownloaded("marianela"));

        // "Eliminar" removes the row, the files and the records; the size follows.
        swipeAndAsk();
        screen.app->click(screen.app->find("dialogConfirm", true));
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), QStringList{"Platero"}, patience);
        // The row may go before the files do, so the disk is polled separately.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), patience);
        DownloadService& records = screen.app->app().downloadService();
        // The records are read from the service itself, so a row that is merely hidden would not
        // pass.
        QCOMPARE(syncWait(records.getDownloadedBookIds()), QStringList());
        QVERIFY(!syncWait(records.isChapterDownloaded("marianela", "c1")));
        QVERIFY(!syncWait(records.getBookMetadata("marianela")));
        // The only download is gone, so the panel disappears rather than showing zero; the
        // remaining device book does not count as used space.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.find("storagePanel"), patience);
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // A deletion that fails brings the row back, with nothing shown.
    void failedDeletion()
    {
        Screen screen;
        screen.server.route("/m/1.mp3", audio(2048));
        syncWait(screen.downloads().downloadBook(book("marianela", "Marianela"),
                                                 {chapterAt("c1", screen.url("/m/1.mp3"))}));
        // A link in place of the book's folder: its files can go, the link itself is no folder to remove.
        const QString folder = screen.documents("downloads/marianela");
        const QString elsewhere = screen.profile("elsewhere");
        // The real folder is moved aside to free its name for the link, and its files stay
        // reachable through it.
        QVERIFY(QDir().rename(folder, elsewhere));
        if (!QFile::link(elsewhere, folder))
            QSKIP("this file system has no symbolic links");
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), QStringList{"Marianela"}, patience);

        QQuickItem* row = screen.row("Marianela");
        screen.swipeLeft(row);
        QTRY_VERIFY_WITH_TIMEOUT(screen.app->find("dialogConfirm", true), patience);
        screen.app->click(screen.app->find("dialogConfirm", true));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.app->find("dialogText", true), patience);
        // The row is looked for only after the dialog has closed, so that this sees the list after
        // the answer was given.
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), QStringList{"Marianela"}, patience);
        // The failed removal must also leave the book marked as downloaded, in step with the row
        // that came back.
        QVERIFY(screen.downloads().isDownloaded("marianela"));
        QVERIFY(!QmlTestApp::isShown(screen.find("snackbar")));
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // A download the server cut keeps its row, with what it left on disk counted; "Reanudar" says
    // which book failed while the server still cuts, and completes the book once it serves it.
    void cutDownloadStaysAndResumes()
    {
        Screen screen;
        const QByteArray second(400000, 'b');
        TestResponse cut = audio(second.size());
        // The response is for 400000 bytes but the connection ends after 150000, so the second
        // chapter can never complete on this route.
        cut.cutAfter = 150000;
        screen.server.route("/m/1.mp3", audio(200000));
        screen.server.route("/m/2.mp3", cut);
        const ChapterList chapters{chapterAt("c1", screen.url("/m/1.mp3")),
                                   chapterAt("c2", screen.url("/m/2.mp3"))};
        // The waiting call rethrows what the download task threw, so the failure surfaces here,
        // before the page is opened.
        QVERIFY_THROWS_EXCEPTION(
            Failure, syncWait(screen.downloads().downloadBook(book("marianela", "Marianela"), chapters)));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));

        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), QStringList{"Marianela"}, patience);
        QQuickItem* row = screen.row("Marianela");
        QCOMPARE(textOf(QmlTestApp::findIn(row, "rowSubtitle")), QStringLiteral("Descarga interrumpida"));
        QQuickItem* resume = QmlTestApp::findIn(row, "resumeButton");
        QVERIFY(QmlTestApp::isShown(resume));
        QVERIFY(QmlTestApp::isShown(QmlTestApp::findIn(row, "removeButton")));
        QCOMPARE(textOf(resume), QStringLiteral("Reanudar"));
        QVERIFY(!screen.downloads().isDownloaded("marianela"));
        // The whole first chapter and the part of the second that arrived.
        const qint64 kept = bytesUnder(screen.documents("downloads/marianela"));
        // The first chapter is 200000 bytes and the whole book 600000, so this range proves that a
        // part of the second chapter was kept, without fixing how much of it reached the disk.
        QVERIFY(kept > 200000 && kept < 600000);
        QCOMPARE(textOf(screen.find("storageText")), "Espacio usado: " + formatSize(kept));

        // The server still cuts this route, so the first attempt to resume has to fail and return
        // the row to its interrupted state.
        screen.app->click(resume);
        QTRY_VERIFY_WITH_TIMEOUT(
            screen.failureNotice().startsWith(QStringLiteral("La descarga de «Marianela» se interrumpió.")),
            patience);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QmlTestApp::findIn(row, "rowSubtitle")),
                                  QStringLiteral("Descarga interrumpida"), patience);

        // Replaces the cutting route with a complete response of the same size, so the next
        // attempt can finish.
        screen.server.route("/m/2.mp3", audio(second.size()));
        screen.app->click(resume);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QmlTestApp::findIn(row, "rowSubtitle")),
                                  QStringLiteral("Listo para escuchar sin conexión"), patience);
        // The same item is updated in place rather than replaced, which the row and button
        // pointers kept through both attempts rely on.
        QCOMPARE(screen.row("Marianela"), row);
        QVERIFY(!QmlTestApp::isShown(QmlTestApp::findIn(row, "resumeButton")));
        QVERIFY(screen.downloads().isDownloaded("marianela"));
        // The exact size shows that the resumed file has neither a gap nor a repeated part: adding
        // a full response to the kept bytes would exceed 400000.
        QCOMPARE(readFile(screen.documents("downloads/marianela/c2.mp3")).size(), second.size());
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // "Eliminar" on a cut download asks, then removes the files it left; the space used drops to
    // what the other books take.
    void removingACutDownload()
    {
        Screen screen;
        screen.server.route("/a/1.mp3", audio(300000));
        TestResponse cut = audio(500000);
        cut.cutAfter = 200000;
        screen.server.route("/b/1.mp3", cut);
        syncWait(screen.downloads().downloadBook(book("niebla", "Niebla"),
                                                 {chapterAt("c1", screen.url("/a/1.mp3"))}));
        QVERIFY_THROWS_EXCEPTION(
            Failure, syncWait(screen.downloads().downloadBook(book("marianela", "Marianela"),
                                                              {chapterAt("c1", screen.url("/b/1.mp3"))})));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));
        // This is not the order of the titles: the complete book, which was also downloaded first,
        // stands before the cut one.
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), (QStringList{"Niebla", "Marianela"}), patience);
        const QString folder = screen.documents("downloads/marianela");
        // Without leftovers on disk, the later drop in used space would prove nothing.
        QVERIFY(bytesUnder(folder) > 0);
        // The expected text uses the app's own size format, so only the sum is tested here: the
        // complete book plus whatever the cut one left.
        QCOMPARE(textOf(screen.find("storageText")),
                 "Espacio usado: " + formatSize(300000 + bytesUnder(folder)));

        screen.app->click(QmlTestApp::findIn(screen.row("Marianela"), "removeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.app->find("dialogConfirm", true), patience);
        QCOMPARE(textOf(screen.app->find("dialogText", true)),
                 QStringLiteral("¿Eliminar \"Marianela\" del dispositivo?"));
        screen.app->click(screen.app->find("dialogConfirm", true));
        QTRY_COMPARE_WITH_TIMEOUT(screen.rowTitles(), QStringList{"Niebla"}, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), patience);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(screen.find("storageText")), "Espacio usado: " + formatSize(300000),
                                  patience);
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // Deleting the download of the book in the player says so first, and the book goes on playing
    // from the network at the place it had reached.
    void deletingThePlayingBooksDownload()
    {
        Screen screen;
        const QByteArray tone = wavTone(30);
        // Served as a file server does, so that the player can start the stream where it was.
        for (const char* path : {"/p/1.wav", "/p/2.wav"})
            screen.server.route(path, [tone](const TestRequest& request) {
                return TestResponse::file(request, tone, "audio/wav");
            });
        const AudiobookPtr marianela = book("marianela", "Marianela");
        const ChapterList chapters{chapterAt("c1", screen.url("/p/1.wav")),
                                   chapterAt("c2", screen.url("/p/2.wav"))};
        syncWait(screen.downloads().downloadBook(marianela, chapters));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));
        AudioPlayerService& playback = screen.app->app().audioPlayerService();
        // The chapters are first given the paths of their downloaded files, so playback starts
        // from disk; the check on the first file's path below confirms it.
        syncWait(screen.app->app().player().playBook(
            marianela, syncWait(screen.app->app().downloadService().applyLocalPaths("marianela", chapters))));
        // Playback must be well past the start, so that there is a place to keep when the source
        // changes.
        QTRY_VERIFY_WITH_TIMEOUT(playback.playing() && playback.positionMs() > 1000, patience);
        QVERIFY(playback.files().at(0).localPath.has_value());
        // Forgets the requests made by the download, so that any request for the first file found
        // at the end came after this point.
        screen.server.clearRequests();

        QTRY_VERIFY_WITH_TIMEOUT(screen.row("Marianela"), patience);
        screen.swipeLeft(screen.row("Marianela"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.app->find("dialogConfirm", true), patience);
        QCOMPARE(textOf(screen.app->find("dialogText", true)),
                 QStringLiteral("¿Eliminar \"Marianela\" del dispositivo? Lo estás escuchando: seguirá "
                                "sonando por internet."));
        // Read just before confirming, so the position expected afterwards is measured from the
        // latest known place.
        const qint64 reached = playback.positionMs();
        screen.app->click(screen.app->find("dialogConfirm", true));

        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(screen.documents("downloads/marianela")), patience);
        // The position has to pass the one reached, which also shows that the player did not
        // merely stay paused after the switch.
        QTRY_VERIFY_WITH_TIMEOUT(playback.playing() && playback.positionMs() > reached, patience);
        // All files in the queue must lose their local path, not just the current one, or the
        // player would later reach for a deleted file.
        for (const Chapter& file : playback.files())
            QVERIFY(!file.localPath);
        QCOMPARE(playback.currentFile(), 0);
        QVERIFY(!screen.server.requestsTo("/p/1.wav").isEmpty());
        QVERIFY(screen.rows().isEmpty());
        QCOMPARE(screen.screenWarnings(), QString());
    }

    // A running download shows with its chapters done, and its row becomes the downloaded row.
    void downloadInProgress()
    {
        Screen screen;
        screen.server.route("/b/1.mp3", audio(1000));
        screen.server.route("/b/2.mp3", audio(1000, 1500));
        QVERIFY2(screen.open(), qPrintable(screen.app->errorText()));

        // The download is started without waiting, so the page can be examined while it runs. The
        // task object is kept to be awaited further down.
        auto running = std::make_shared<QCoro::Task<>>(screen.downloads().downloadBook(
            book("niebla", "Niebla"),
            {chapterAt("c1", screen.url("/b/1.mp3")), chapterAt("c2", screen.url("/b/2.mp3"))}));
        QTRY_VERIFY_WITH_TIMEOUT(screen.row("Niebla"), patience);
        QQuickItem* row = screen.row("Niebla");
        // The first chapter is done and the second still running, which gives 1 of 2.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QmlTestApp::findIn(row, "rowSubtitle")),
                                  QStringLiteral("Descargando: 1 de 2 capítulos"), patience);
        QVERIFY(QmlTestApp::isShown(QmlTestApp::findIn(row, "rowProgress")));
        // A running download cannot be swiped away.
        QCOMPARE(screen.swipeMoves(row), 0);
        QCOMPARE(Screen::swipePosition(row), 0.0);

        // Lets the download run to its end; the task is moved out, so it cannot be awaited again.
        syncWait(std::move(*running));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QmlTestApp::findIn(row, "rowSubtitle")),
                                  QStringLiteral("Listo para escuchar sin conexión"), patience);
        // The progress row turns into the downloaded row as the same item, and no second row is
        // added for the book.
        QCOMPARE(screen.row("Niebla"), row);
        QCOMPARE(screen.rows().size(), 1);
        QVERIFY(!QmlTestApp::isShown(QmlTestApp::findIn(row, "rowProgress")));
        // Two chapters of 1000 bytes each.
        QCOMPARE(textOf(screen.find("storageText")), QStringLiteral("Espacio usado: 2,0 kB"));

        // A tap opens the book's detail screen.
        screen.app->click(row);
        QTRY_VERIFY_WITH_TIMEOUT(screen.app->find("bookPage", true), patience);
        // The page's book is compared by its id, so opening the page for some other book would
        // fail.
        QCOMPARE(screen.app->find("bookPage", true)->property("book").value<Book>().id(),
                 QStringLiteral("niebla"));
        QCOMPARE(screen.screenWarnings(), QString());
    }
};

// Generates the main function that creates the application and runs the test slots. The moc file
// is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(DownloadsScreenTest)
#include "test_qml_downloads.moc"
