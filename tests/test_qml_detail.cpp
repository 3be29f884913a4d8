// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book.h"
#include "app/book_actions.h"
#include "app/book_lookups.h"
#include "app/config.h"
#include "app/download_notifier.h"
#include "app/favorites_notifier.h"
#include "generated_audio.h"
#include "qml_test_app.h"
#include "records/audiobook.h"
#include "records/playback_progress.h"
#include "services/audio_service.h"
#include "services/librivox_api.h"
#include "services/local_library_service.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

const QSize phone(400, 800);
const QSize tablet(1280, 800);

QByteArray pngBytes()
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A LibriVox-like catalogue of one book's chapters on the test server: the chapter list under
// "/api/feed/audiotracks" and each chapter's WAV audio, plus the home screen's listings.
class Library {
public:
    Library()
        : catalogue(server)
    {
        server.route("/api/feed/audiotracks", [this](const TestRequest& request) {
            TestResponse response = TestResponse::json(chaptersAnswer(request), chaptersStatus);
            response.delayMs = chaptersDelayMs;
            return response;
        });
    }

    // Chapters of `seconds` each for the book `bookId`.
    void addChapters(const QString& bookId, const QList<double>& seconds)
    {
        chapterSeconds[bookId] = seconds;
        for (int i = 0; i < seconds.size(); ++i) {
            TestResponse audio;
            audio.body = wavTone(seconds.at(i));
            audio.headers = {{"Content-Type", "audio/wav"}};
            audio.delayMs = audioDelayMs;
            server.route(audioPath(bookId, i), audio);
        }
    }

    QString url(const QByteArray& path) const
    {
        return server.baseUrl().toString() + QString::fromLatin1(path);
    }

    TestHttpServer server;
    FakeCatalogue catalogue;
    QHash<QString, QList<double>> chapterSeconds;
    // The "readers" array of each section of a book, by chapter; sections past its end name nobody.
    QHash<QString, QByteArrayList> sectionReaders;
    int chaptersStatus = 200;
    int chaptersDelayMs = 0;
    int audioDelayMs = 0;

private:
    static QByteArray audioPath(const QString& bookId, int index)
    {
        return "/audio/" + bookId.toLatin1() + "/" + QByteArray::number(index + 1) + ".wav";
    }

    QByteArray chaptersAnswer(const TestRequest& request) const
    {
        const QString bookId = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue("project_id");
        const QList<double> seconds = chapterSeconds.value(bookId);
        QByteArrayList sections;
        for (int i = 0; i < seconds.size(); ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            sections << "{\"id\":\"" + n + "\",\"section_number\":\"" + n + "\",\"title\":\"Capítulo " + n +
                            "\",\"playtime\":\"" + QByteArray::number(int(seconds.at(i))) +
                            "\",\"listen_url\":\"" + url(audioPath(bookId, i)).toLatin1() + "\"" +
                            (i < sectionReaders.value(bookId).size()
                                 ? ",\"readers\":" + sectionReaders[bookId][i]
                                 : "") +
                            "}";
        }
        return "{\"sections\":[" + sections.join(',') + "]}";
    }
};

// The reader entry of the first section of a recorded LibriVox answer, as the service wrote it.
QByteArray recordedReader(const char* file)
{
    QFile recorded(QStringLiteral(QUILLORA_FIXTURES_DIR "/real-api/librivox/") + QLatin1String(file));
    if (!recorded.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", file);
    const nlohmann::json books = nlohmann::json::parse(recorded.readAll().toStdString()).at("books");
    const nlohmann::json& book = books.is_array() ? books.at(0) : books.begin().value();
    return QByteArray::fromStdString(book.at("sections").at(0).at("readers").at(0).dump());
}

// An item of three tracks whose description names its reader as LibriVox items do.
const QByteArray threeTrackItem = R"({
    "metadata":{"description":"LibriVox recording of Cuentos. Read by Tux.<br />"},
    "files":[
    {"name":"cuento_01.mp3","source":"original","format":"128Kbps MP3","length":"2050.1"},
    {"name":"cuento_02.mp3","source":"original","format":"128Kbps MP3","length":"2050.2"},
    {"name":"cuento_03.mp3","source":"original","format":"128Kbps MP3","length":"2051.3"}]})";

struct BookFields {
    std::optional<QString> author = QStringLiteral("Benito Pérez Galdós");
    std::optional<QString> language = QStringLiteral("Spanish");
    std::optional<QString> duration = QStringLiteral("7:12:05");
    std::optional<qint64> seconds;
    std::optional<QString> description = QStringLiteral("Una joven ciega guía a un muchacho ciego.");
    std::optional<QString> cover;
    std::optional<QString> archiveIdentifier;
};

AudiobookPtr makeBook(const BookFields& with = {})
{
    Audiobook fields;
    fields.id = QStringLiteral("4401");
    fields.title = QStringLiteral("Marianela");
    fields.author = with.author;
    fields.language = with.language;
    fields.totalTimeFormatted = with.duration;
    fields.totalTimeSecs = with.seconds;
    fields.description = with.description;
    fields.coverUrl = with.cover;
    fields.archiveIdentifier = with.archiveIdentifier;
    return makeAudiobook(fields);
}

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QList<QQuickItem*> rowsIn(QQuickItem* list)
{
    return QmlTestApp::findAllIn(list, QStringLiteral("chapterRow"));
}

// What each row of a chapter list shows under its title: its readers' line, or nothing.
QStringList readerLinesIn(QQuickItem* list)
{
    QStringList lines;
    for (QQuickItem* row : rowsIn(list)) {
        QQuickItem* line = QmlTestApp::findIn(row, QStringLiteral("chapterReaders"));
        lines << (line && QmlTestApp::isShown(line) ? textOf(line) : QString());
    }
    return lines;
}

int markedRow(QQuickItem* list)
{
    return QmlTestApp::markedRow(rowsIn(list));
}

} // namespace

class DetailScreenTest : public QObject {
    Q_OBJECT

private:
    static void openBook(QmlTestApp& app, const AudiobookPtr& book)
    {
        app.openBook(Book(book));
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("bookPage")) && !busy(app); }));
    }

    // Whether a page is still sliding in or out.
    static bool busy(QmlTestApp& app) { return app.find("navigation")->property("busy").toBool(); }

    static QQuickItem* detail(QmlTestApp& app) { return app.find("bookPage"); }

    static bool chaptersShown(QmlTestApp& app, int count)
    {
        return QmlTestApp::waitFor([&] { return rowsIn(app.find("detailChapters")).size() == count; });
    }

    static bool playerOnTop(QmlTestApp& app)
    {
        QQuickItem* player = app.find("playerPage");
        return player && QmlTestApp::isShown(player) && !QmlTestApp::isShown(detail(app));
    }

    static void back(QmlTestApp& app)
    {
        QMetaObject::invokeMethod(app.navigation(), "back");
        QVERIFY(QmlTestApp::waitFor([&] { return !busy(app); }));
    }

    static int depth(QmlTestApp& app) { return app.find("navigation")->property("depth").toInt(); }

private slots:
    void informationFollowsTheRecord_data()
    {
        QTest::addColumn<bool>("hasAuthor");
        QTest::addColumn<bool>("hasLanguage");
        QTest::addColumn<bool>("hasDuration");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("archiveForm");
        QTest::addColumn<QString>("metadata");
        QTest::newRow("everything") << true << true << true << "Una novela." << false << "Español · 7:12:05";
        // The Archive's language code and an enriched total in seconds read the same.
        QTest::newRow("archive's forms")
            << true << true << true << "Una novela." << true << "Español · 7:12:05";
        QTest::newRow("language only") << true << true << false << "Una novela." << false << "Español";
        QTest::newRow("duration only") << false << false << true << "" << false << "7:12:05";
        QTest::newRow("neither") << false << false << false << "" << false << "";
    }

    void informationFollowsTheRecord()
    {
        QFETCH(bool, hasAuthor);
        QFETCH(bool, hasLanguage);
        QFETCH(bool, hasDuration);
        QFETCH(QString, description);
        QFETCH(bool, archiveForm);
        QFETCH(QString, metadata);
        Library library;
        library.addChapters("4401", {30});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        BookFields fields;
        if (!hasAuthor)
            fields.author.reset();
        if (!hasLanguage)
            fields.language.reset();
        if (!hasDuration)
            fields.duration.reset();
        if (archiveForm) {
            fields.language = QStringLiteral("spa");
            fields.duration.reset();
            fields.seconds = 7 * 3600 + 12 * 60 + 5;
        }
        fields.description = description; // present but empty in two rows
        openBook(app, makeBook(fields));
        QVERIFY(chaptersShown(app, 1));

        QCOMPARE(textOf(app.find("detailTitle")), QStringLiteral("Marianela"));
        QCOMPARE(QmlTestApp::isShown(app.find("detailAuthor")), hasAuthor);
        QCOMPARE(QmlTestApp::isShown(app.find("detailMetadata")), !metadata.isEmpty());
        if (!metadata.isEmpty())
            QCOMPARE(textOf(app.find("detailMetadata")), metadata);
        // An empty description counts as none; "Capítulos" is always there.
        QCOMPARE(QmlTestApp::isShown(app.find("descriptionSection")), !description.isEmpty());
        QVERIFY(QmlTestApp::isShown(app.find("chaptersHeading")));
        // No cover address: the placeholder stands in the 260 high header.
        QCOMPARE(app.find("detailHeader")->height(), 260.0);
        QQuickItem* cover = app.find("detailCover");
        QVERIFY(QmlTestApp::isShown(QmlTestApp::findIn(cover, "coverPlaceholder")));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void deviceBookOffersNoDownload()
    {
        Library library;
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        Audiobook fields;
        fields.id = QStringLiteral("local_1");
        fields.title = QStringLiteral("Grabaciones");
        fields.source = AudiobookSource::downloaded;
        openBook(app, makeAudiobook(fields));
        QVERIFY(!QmlTestApp::isShown(app.find("downloadButton")));
        QQuickItem* play = app.find("playButton");
        QCOMPARE(play->width(), play->parentItem()->width());
    }

    void coverAndEnrichment_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("withCover");
        QTest::addColumn<QString>("coverPath");
        QTest::addColumn<QByteArray>("metadataAnswer");
        QTest::addColumn<bool>("imageShown");
        QTest::addColumn<bool>("enriched");
        // A record's own cover.
        QTest::newRow("cover, phone") << phone << true << "/covers/ok.png" << QByteArray() << true << false;
        QTest::newRow("cover, tablet") << tablet << true << "/covers/ok.png" << QByteArray() << true << false;
        QTest::newRow("cover that fails")
            << phone << true << "/covers/missing.png" << QByteArray() << false << false;
        // No cover but an Internet Archive item: the item image shows at once, and the enrichment's
        // record replaces the one given.
        QTest::newRow("enriched") << phone << false << "" << QByteArray("{\"files\":[]}") << true << true;
        // The enrichment fails: the page stays on the record it was given, without a message, and
        // still shows the item image.
        QTest::newRow("enrichment fails")
            << phone << false << "" << QByteArray("no es json") << true << false;
    }

    void coverAndEnrichment()
    {
        QFETCH(QSize, size);
        QFETCH(bool, withCover);
        QFETCH(QString, coverPath);
        QFETCH(QByteArray, metadataAnswer);
        QFETCH(bool, imageShown);
        QFETCH(bool, enriched);
        Library library;
        library.addChapters("4401", {30, 30});
        TestResponse png;
        png.body = pngBytes();
        png.headers = {{"Content-Type", "image/png"}};
        library.server.route("/covers/ok.png", png);
        library.server.route("/services/img/marianela_librivox", png);
        library.server.route("/covers/missing.png", TestResponse::json("{}", 404));
        if (!metadataAnswer.isEmpty())
            library.server.route("/metadata/marianela_librivox", TestResponse::json(metadataAnswer));
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(size), qPrintable(app.errorText()));
        BookFields fields;
        if (withCover)
            fields.cover = library.url(coverPath.toLatin1());
        else
            fields.archiveIdentifier = QStringLiteral("marianela_librivox");
        const AudiobookPtr book = makeBook(fields);
        openBook(app, book);

        QCOMPARE(app.find("detailHeader")->height(), size == tablet ? 320.0 : 260.0);
        QQuickItem* cover = app.find("detailCover");
        QQuickItem* image = QmlTestApp::findIn(cover, "coverImage");
        QQuickItem* placeholder = QmlTestApp::findIn(cover, "coverPlaceholder");
        QVERIFY(QmlTestApp::waitFor(
            [&] { return imageShown ? QmlTestApp::isShown(image) : QmlTestApp::isShown(placeholder); }));
        // What is shown stays once the enrichment has ended, whichever way it ended.
        auto* enrichment = detail(app)->findChild<EnrichedBook*>();
        QVERIFY(enrichment);
        QVERIFY(QmlTestApp::waitFor([&] { return !enrichment->loading(); }));
        QCOMPARE(QmlTestApp::isShown(image), imageShown);
        QCOMPARE(QmlTestApp::isShown(placeholder), !imageShown);

        if (enriched)
            QVERIFY(QmlTestApp::waitFor(
                [&] { return !detail(app)->property("shownBook").value<Book>().same(Book(book)); }));
        const Book shown = detail(app)->property("shownBook").value<Book>();
        QCOMPARE(shown.same(Book(book)), !enriched);
        if (enriched)
            QCOMPARE(shown.coverUrl(), library.url("/services/img/marianela_librivox"));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // Enrichment, both chapter lookups (the record given, then the completed one), playing and
    // downloading all read the item from one metadata request.
    void anArchiveBookAsksForItsItemOnce()
    {
        Library library;
        const QByteArray item = "/download/marianela_librivox/";
        TestResponse metadata = TestResponse::json(R"({"files":[
            {"name":"marianela_01_64kb.mp3","format":"64Kbps MP3","length":"00:02","title":"Capítulo I"},
            {"name":"marianela_02_64kb.mp3","format":"64Kbps MP3","length":"00:02","title":"Capítulo II"},
            {"name":"Marianela_1104.jpg","format":"JPEG"}]})");
        metadata.delayMs = 300;
        library.server.route("/metadata/marianela_librivox", metadata);
        TestResponse png;
        png.body = pngBytes();
        png.headers = {{"Content-Type", "image/png"}};
        library.server.route(item + "Marianela_1104.jpg", png);
        for (const char* name : {"marianela_01_64kb.mp3", "marianela_02_64kb.mp3"}) {
            TestResponse audio;
            audio.body = wavTone(2);
            audio.headers = {{"Content-Type", "audio/wav"}};
            library.server.route(item + name, audio);
        }
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        BookFields fields;
        fields.archiveIdentifier = QStringLiteral("marianela_librivox");
        openBook(app, makeBook(fields));

        QVERIFY(chaptersShown(app, 2));
        QVERIFY(
            QmlTestApp::waitFor([&] { return detail(app)->property("shownBook").value<Book>().hasCover(); }));
        QCOMPARE(textOf(QmlTestApp::findIn(rowsIn(app.find("detailChapters")).first(), "chapterTitle")),
                 QStringLiteral("Capítulo I"));
        app.click(app.findNamed("Descargar"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().downloads().isDownloaded("4401"); }, 10000));
        app.click(app.find("playButton"));
        QVERIFY(QmlTestApp::waitFor([&] { return playerOnTop(app) && !busy(app); }, 10000));
        QCOMPARE(app.app().audioPlayerService().chapters().size(), 2);
        QCOMPARE(library.server.requestsTo("/metadata/marianela_librivox").size(), 1);
        QVERIFY(library.server.requestsTo("/api/feed/audiotracks").isEmpty());
    }

    void aCatalogueBookShowsItsItemsTracksAndTime_data()
    {
        QTest::addColumn<QString>("totalTime"); // LibriVox's "totaltime"
        QTest::addColumn<QString>("metadata");
        QTest::newRow("a time of its own") << "1:50:00"
                                           << "Español · 1:50:00";
        QTest::newRow("empty") << ""
                               << "Español · 1:42:31";
        QTest::newRow("zero") << "00:00:00"
                              << "Español · 1:42:31";
        QTest::newRow("a decimal") << "25.35"
                                   << "Español · 1:42:31";
    }

    // A LibriVox book read by the client whose Archive item also holds the whole book: its page lists
    // the tracks alone, its time adds up the tracks, and its description keeps its lines.
    void aCatalogueBookShowsItsItemsTracksAndTime()
    {
        QFETCH(QString, totalTime);
        QFETCH(QString, metadata);
        Library library;
        library.server.route("/metadata/cuentos_1201_librivox", TestResponse::json(R"({"files":[
            {"name":"Cuentos_1201.m4b","source":"original","format":"LibriVox Apple Audiobook"},
            {"name":"Cuentos_1201_64kb.mp3","source":"derivative","format":"64Kbps MP3",
             "original":"Cuentos_1201.m4b","length":"102:31","title":"03 - El último"},
            {"name":"cuento_01.mp3","source":"original","format":"128Kbps MP3","length":"2050.1"},
            {"name":"cuento_01_64kb.mp3","source":"derivative","format":"64Kbps MP3",
             "original":"cuento_01.mp3","length":"34:10","title":"01 - El primero"},
            {"name":"cuento_02.mp3","source":"original","format":"128Kbps MP3","length":"2050.2"},
            {"name":"cuento_03.mp3","source":"original","format":"128Kbps MP3","length":"2051.3",
             "title":"03 - El último"},
            {"name":"cuento_03_64kb.mp3","source":"derivative","format":"64Kbps MP3",
             "original":"cuento_03.mp3","length":"34:11"}]})"));
        const nlohmann::json answer{
            {"id", "4402"},
            {"title", "Cuentos"},
            {"language", "Spanish"},
            {"totaltime", totalTime.toStdString()},
            {"url_iarchive", "https://archive.org/details/cuentos_1201_librivox"},
            {"description", "<p>Cuentos de la tierra.</br>Tres en total.</p>(Resumen de Ana)"}};
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        openBook(app, audiobookFromLibrivoxJson(answer));

        QVERIFY(QmlTestApp::waitFor([&] { return rowsIn(app.find("detailChapters")).size() == 3; }, 30000));
        QStringList titles;
        for (QQuickItem* row : rowsIn(app.find("detailChapters")))
            titles << textOf(QmlTestApp::findIn(row, "chapterTitle"));
        QCOMPARE(titles, (QStringList{"01 - El primero", "cuento 02", "03 - El último"}));
        QVERIFY2(QmlTestApp::waitFor([&] { return textOf(app.find("detailMetadata")) == metadata; }, 30000),
                 qPrintable(textOf(app.find("detailMetadata"))));
        QCOMPARE(textOf(app.find("detailDescription")),
                 QStringLiteral("Cuentos de la tierra.\nTres en total.\n(Resumen de Ana)"));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void readersShowWhereTheyTellSomething_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArrayList>("readers");  // each section's "readers" array
        QTest::addColumn<QString>("bookLine");        // empty: none shown
        QTest::addColumn<QStringList>("rowLines");    // one per row; empty: none shown
        QTest::addColumn<QStringList>("playerLines"); // the player's, for the third chapter, then the fourth
        const QByteArray tux = recordedReader("audiobooks-es-criton-10515.json");
        const QByteArray victor = recordedReader("audiobooks-es-cuentos-andersen-10304.json");
        const QByteArray phil = recordedReader("audiobooks-dob-null-6693.json");
        const QByteArray arturo = recordedReader("audiobooks-es-simplemente-dario-2527.json");
        const QByteArray geoffrey = recordedReader("audiobooks-en-lysis-8603.json");
        const QByteArrayList several{"[" + tux + "]", "[" + victor + "]", "[" + tux + "," + phil + "]",
                                     "[" + arturo + "]", "[" + geoffrey + "]"};
        const QStringList severalLines{"Leído por Tux", "Leído por Victor Villarraza",
                                       "Leído por Tux y Phil Chenevert", "Leído por arturo",
                                       "Leído por Geoffrey Edwards"};
        const QString severalBook = "Lectores: Tux, Victor Villarraza, Phil Chenevert y 2 más";
        for (const auto& [layout, size] : {std::pair{"phone", phone}, std::pair{"tablet", tablet}}) {
            QTest::addRow("%s, several readers", layout)
                << size << several << severalBook << severalLines << severalLines.mid(2, 2);
            // One volunteer reads it all: said once on the page, not under every chapter.
            QTest::addRow("%s, one reader", layout)
                << size << QByteArrayList(5, "[" + victor + "]") << "Leído por Victor Villarraza"
                << QStringList() << QStringList(2, "Leído por Victor Villarraza");
            QTest::addRow("%s, three readers, one chapter unnamed", layout)
                << size << QByteArrayList{"[" + tux + "]", "[]", "[" + victor + "," + arturo + "]"}
                << "Lectores: Tux, Victor Villarraza y arturo"
                << QStringList{"Leído por Tux", "", "Leído por Victor Villarraza y arturo", "", ""}
                << QStringList{"Leído por Victor Villarraza y arturo", ""};
            QTest::addRow("%s, nobody named", layout)
                << size << QByteArrayList() << QString() << QStringList() << QStringList(2, QString());
        }
    }

    // The book page says who reads the book; each chapter row, in the main column and in the wide
    // layout's panel, says who reads it when the chapters' readers differ; the player says who
    // reads the chapter playing, for a chapter tapped and for the next one.
    void readersShowWhereTheyTellSomething()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArrayList, readers);
        QFETCH(QString, bookLine);
        QFETCH(QStringList, rowLines);
        QFETCH(QStringList, playerLines);
        Library library;
        library.addChapters("4401", {30, 30, 30, 30, 30});
        library.sectionReaders["4401"] = readers;
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(size), qPrintable(app.errorText()));
        openBook(app, makeBook());
        QVERIFY(QmlTestApp::waitFor([&] { return rowsIn(app.find("detailChapters")).size() == 5; }, 30000));

        QQuickItem* bookReaders = app.find("detailReaders");
        QVERIFY(bookReaders);
        QCOMPARE(QmlTestApp::isShown(bookReaders), !bookLine.isEmpty());
        if (!bookLine.isEmpty())
            QCOMPARE(textOf(bookReaders), bookLine);
        const QStringList expectedRows = rowLines.isEmpty() ? QStringList(5, QString()) : rowLines;
        QCOMPARE(readerLinesIn(app.find("detailChapters")), expectedRows);
        if (size == tablet)
            QCOMPARE(readerLinesIn(app.find("panelChapters")), expectedRows);

        // A chapter started from the main column opens the player, which names its readers.
        app.click(rowsIn(app.find("detailChapters")).at(2));
        QVERIFY(QmlTestApp::waitFor([&] { return playerOnTop(app) && !busy(app); }, 30000));
        QQuickItem* playerReaders = app.find("playerReaders");
        QVERIFY(playerReaders);
        QCOMPARE(textOf(playerReaders), playerLines.at(0));
        QCOMPARE(QmlTestApp::isShown(playerReaders), !playerLines.at(0).isEmpty());
        const QStringList playerRows = readerLinesIn(app.find("playerChapters"));
        QVERIFY(!playerRows.isEmpty());
        QCOMPARE(playerRows, expectedRows.mid(0, playerRows.size()));
        // Next: the line follows the chapter.
        app.click(app.findNamed("Capítulo siguiente"));
        QVERIFY2(
            QmlTestApp::waitFor([&] { return app.app().audioPlayerService().currentIndex() == 3; }, 30000),
            "next chapter");
        QVERIFY2(QmlTestApp::waitFor([&] { return textOf(playerReaders) == playerLines.at(1); }, 30000),
                 qPrintable(textOf(playerReaders)));
        QCOMPARE(QmlTestApp::isShown(playerReaders), !playerLines.at(1).isEmpty());
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void anArchiveItemsTracksTakeTheListingsReaders_data()
    {
        QTest::addColumn<int>("sections"); // of the LibriVox record, for the item's three tracks
        QTest::addColumn<QString>("bookLine");
        QTest::addColumn<QStringList>("rowLines");
        QTest::newRow("a section a track")
            << 3 << "Lectores: Tux, Victor Villarraza y Phil Chenevert"
            << QStringList{"Leído por Tux", "Leído por Victor Villarraza", "Leído por Tux y Phil Chenevert"};
        // Sections that do not pair with the tracks one to one name nobody's chapter; the item's
        // description still names its reader.
        QTest::newRow("fewer sections than tracks") << 2 << "Leído por Tux" << QStringList(3, QString());
    }

    // A LibriVox book played from its Internet Archive item: the readers its listing names for each
    // section read the item's tracks, in order.
    void anArchiveItemsTracksTakeTheListingsReaders()
    {
        QFETCH(int, sections);
        QFETCH(QString, bookLine);
        QFETCH(QStringList, rowLines);
        Library library;
        library.server.route("/metadata/cuentos_1201_librivox", TestResponse::json(threeTrackItem));
        const QList<QByteArray> readers{"[" + recordedReader("audiobooks-es-criton-10515.json") + "]",
                                        "[" + recordedReader("audiobooks-es-cuentos-andersen-10304.json") +
                                            "]",
                                        "[" + recordedReader("audiobooks-es-lazarillo-3579.json") + "," +
                                            recordedReader("audiobooks-dob-null-6693.json") + "]"};
        nlohmann::json answer{{"id", "4402"},
                              {"title", "Cuentos"},
                              {"url_iarchive", "https://archive.org/details/cuentos_1201_librivox"},
                              {"sections", nlohmann::json::array()}};
        for (int i = 0; i < sections; ++i)
            answer["sections"].push_back({{"id", std::to_string(i + 1)},
                                          {"readers", nlohmann::json::parse(readers.at(i).toStdString())}});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(tablet), qPrintable(app.errorText()));
        openBook(app, audiobookFromLibrivoxJson(answer));
        QVERIFY(QmlTestApp::waitFor([&] { return rowsIn(app.find("detailChapters")).size() == 3; }, 30000));

        QCOMPARE(textOf(app.find("detailReaders")), bookLine);
        for (QQuickItem* list : {app.find("detailChapters"), app.find("panelChapters")})
            QCOMPARE(readerLinesIn(list), rowLines);
        QVERIFY(library.server.requestsTo("/api/feed/audiotracks").isEmpty());
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void playResumesAndChapterTapStartsAtZero()
    {
        Library library;
        library.addChapters("4401", {30, 30, 30});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        PlaybackProgress saved;
        saved.bookId = QStringLiteral("4401");
        saved.chapterIndex = 1;
        saved.positionMs = 12000;
        syncWait(app.app().records().saveProgress(QStringLiteral("4401"), saved.toJsonText()));
        AudioPlayerService& service = app.app().audioPlayerService();

        openBook(app, makeBook());
        QVERIFY(chaptersShown(app, 3));
        QCOMPARE(markedRow(app.find("detailChapters")), -1);

        // "Reproducir" resumes at the saved chapter and position, then opens the player.
        app.click(app.find("playButton"));

        QVERIFY(QmlTestApp::waitFor([&] { return playerOnTop(app) && !busy(app); }, 10000));
        QVERIFY(service.playing());
        QCOMPARE(service.currentIndex(), 1);
        QVERIFY2(service.positionMs() >= 11500, qPrintable(QString::number(service.positionMs())));
        QCOMPARE(textOf(app.find("playerTitle")), QStringLiteral("Capítulo 2"));

        // Back on the detail page the playing chapter is marked; a tapped chapter starts at its
        // beginning and opens the player again.
        back(app);
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(detail(app)); }));
        QCOMPARE(markedRow(app.find("detailChapters")), 1);
        app.click(rowsIn(app.find("detailChapters")).at(2));
        QVERIFY(QmlTestApp::waitFor([&] { return playerOnTop(app) && !busy(app); }, 10000));
        QCOMPARE(service.currentIndex(), 2);
        QVERIFY2(service.positionMs() < 3000, qPrintable(QString::number(service.positionMs())));
        QCOMPARE(markedRow(app.find("detailChapters")), 2);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void tabletPanelPlaysInPlaceAndFollowsTheAdvance()
    {
        Library library;
        library.addChapters("4401", {30, 1, 30});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(tablet), qPrintable(app.errorText()));
        AudioPlayerService& service = app.app().audioPlayerService();
        openBook(app, makeBook());
        QVERIFY(chaptersShown(app, 3));
        // The chapters are listed twice: under the information and in the panel.
        QQuickItem* panel = app.find("panelChapters");
        QVERIFY(QmlTestApp::isShown(panel));
        QCOMPARE(rowsIn(panel).size(), 3);
        QCOMPARE(textOf(app.find("panelHeading")), QStringLiteral("Capítulos"));

        app.click(rowsIn(panel).at(1));
        QVERIFY(QmlTestApp::waitFor([&] { return service.currentIndex() == 1 && service.playing(); }, 10000));
        QCOMPARE(markedRow(panel), 1);
        QCOMPARE(markedRow(app.find("detailChapters")), 1);
        // The one-second chapter ends; both lists mark the next one.
        QVERIFY(QmlTestApp::waitFor([&] { return markedRow(panel) == 2; }, 10000));
        QCOMPARE(markedRow(app.find("detailChapters")), 2);
        // The panel's tap never left the page.
        QCOMPARE(depth(app), 2);
        QVERIFY(QmlTestApp::isShown(detail(app)));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // A scanned .m4b with chapter marks lists those chapters, with their lengths, as the player does:
    // the count reads in chapters, a tap plays the chapter tapped, and while the second of three plays
    // the first reads as listened and the book is not finished.
    void singleFileBookListsItsInnerChapters()
    {
        TestHttpServer server;
        QTemporaryDir profile;
        QmlTestApp app(server.baseUrl(), [&](Config& config) {
            config.environment.insert(QStringLiteral("USERPROFILE"), profile.path());
        });
        const QString folder = profile.filePath("Music/Un libro");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!m4bWithChapters(folder, "libro.m4b", 90, {"Uno", "Dos", "Tres"}).isEmpty());
        QVERIFY2(app.load(tablet), qPrintable(app.errorText()));
        const QList<AudiobookPtr> books =
            syncWait(app.app().localLibraryService().scanDevice(), std::chrono::seconds(60));
        QCOMPARE(books.size(), 1);

        openBook(app, books.first());
        QVERIFY(QmlTestApp::waitFor([&] { return rowsIn(app.find("panelChapters")).size() == 3; }, 30000));
        for (QQuickItem* list : {app.find("detailChapters"), app.find("panelChapters")}) {
            const QList<QQuickItem*> rows = rowsIn(list);
            QCOMPARE(rows.size(), 3);
            const QStringList titles{"Uno", "Dos", "Tres"};
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(textOf(QmlTestApp::findIn(rows[i], "chapterTitle")), titles[i]);
                QCOMPARE(textOf(QmlTestApp::findIn(rows[i], "chapterDuration")), QStringLiteral("00:30"));
            }
            QCOMPARE(markedRow(list), -1);
        }
        QVERIFY2(textOf(app.find("detailMetadata")).contains(QStringLiteral("3 capítulos")),
                 qPrintable(textOf(app.find("detailMetadata"))));

        AudioPlayerService& service = app.app().audioPlayerService();
        app.click(rowsIn(app.find("panelChapters")).at(1));
        QVERIFY(QmlTestApp::waitFor([&] { return service.playing() && service.currentIndex() == 1; }, 30000));
        QCOMPARE(service.currentFile(), 0);
        QVERIFY2(service.positionMs() < 5000, qPrintable(QString::number(service.positionMs())));
        for (QQuickItem* list : {app.find("detailChapters"), app.find("panelChapters")})
            QTRY_COMPARE_WITH_TIMEOUT(markedRow(list), 1, 30000);
        // Once the place is saved, the first chapter is behind it; the book is far from finished.
        service.pause();
        QTRY_VERIFY_WITH_TIMEOUT(rowsIn(app.find("panelChapters")).at(0)->property("listened").toBool(),
                                 30000);
        const QList<QQuickItem*> rows = rowsIn(app.find("panelChapters"));
        QVERIFY(!rows.at(1)->property("listened").toBool() && !rows.at(2)->property("listened").toBool());
        QVERIFY(textOf(app.find("listeningLabel")).startsWith(QStringLiteral("Escuchado el ")));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // A failed chapter lookup shows its message with "Reintentar"; "Reproducir" and the download
    // button ask again, and their failure is a notice; "Reintentar" then shows the chapters.
    void failedChapterLookupShowsItsTextAndRetries()
    {
        Library library;
        library.chaptersStatus = 500;
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(tablet), qPrintable(app.errorText()));
        openBook(app, makeBook());
        const QString expected = QStringLiteral("Error al cargar capítulos: 500");
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("chapterError")); }));
        QCOMPARE(textOf(app.find("chapterError")), expected);
        QVERIFY(QmlTestApp::isShown(app.find("panelError")));
        QCOMPARE(textOf(app.find("panelError")), expected);
        QVERIFY(!QmlTestApp::isShown(app.find("panelHeading")));

        app.click(app.find("playButton"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().notices().count() == 1; }));
        app.click(app.findNamed("Descargar"));
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().notices().count() == 2; }));
        QCOMPARE(library.server.requestsTo("/api/feed/audiotracks").size(), 3);
        QCOMPARE(depth(app), 2);
        QVERIFY(!app.app().audioPlayerService().hasBook());
        QVERIFY(!app.app().downloads().isDownloading("4401"));
        QQuickItem* notice = app.find("noticeBar", true);
        QVERIFY(notice);
        QCOMPARE(textOf(QmlTestApp::findIn(notice, "snackBarText")), expected);
        QCOMPARE(textOf(QmlTestApp::findIn(notice, "snackBarAction")), QStringLiteral("Reintentar"));

        library.chaptersStatus = 200;
        library.addChapters("4401", {30, 40});
        // From the keyboard: the notice lies over the page's retry button.
        app.find("chapterErrorRetry", true)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app.window(), Qt::Key_Space);
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("panelHeading")); }));
        QVERIFY(!QmlTestApp::isShown(app.find("chapterError")));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void spinnerWhileLoadingThenPlayAfterWaiting()
    {
        Library library;
        library.chaptersDelayMs = 400;
        library.addChapters("4401", {30});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(tablet), qPrintable(app.errorText()));
        openBook(app, makeBook());
        QVERIFY(QmlTestApp::isShown(app.find("chapterLoading")));
        QVERIFY(QmlTestApp::isShown(app.find("panelLoading")));
        // Pressed while the chapters are still on their way: it waits for them, then plays.
        app.click(app.find("playButton"));
        QVERIFY(QmlTestApp::waitFor([&] { return playerOnTop(app) && !busy(app); }, 10000));
        QVERIFY(app.app().audioPlayerService().playing());
    }

    void bookWithoutChaptersSaysSo()
    {
        Library library;
        library.addChapters("4401", {});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        openBook(app, makeBook());
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("detailChapters")); }));

        // "Descargar" shows nothing and starts nothing, once it has ended; "Reproducir", pressed
        // after it, says why.
        QQuickItem* notice = QmlTestApp::findIn(app.find("snackBar"), QStringLiteral("snackBarText"));
        QSignalSpy notices(notice, SIGNAL(textChanged(QString)));
        QSignalSpy ended(&app.app().bookActions(), &BookActions::finished);
        app.click(app.findNamed("Descargar"));
        QVERIFY(QmlTestApp::waitFor([&] { return ended.count() == 1; }, 30000));
        QCOMPARE(ended.first().at(2).value<BookActions::Outcome>(), BookActions::Outcome::NoChapters);
        QCoreApplication::processEvents();
        QVERIFY(!QmlTestApp::isShown(app.find("snackBar")));
        QVERIFY(!app.app().downloads().isDownloading("4401"));
        QVERIFY(!app.app().downloads().state().isInterrupted("4401"));
        app.click(app.find("playButton"));
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("snackBar")); }));
        QCOMPARE(notices.count(), 1);
        QVERIFY(!app.app().downloads().isDownloading("4401"));
        QCOMPARE(textOf(notice), QStringLiteral("No hay capítulos disponibles"));
        QCOMPARE(app.find("snackBar")->property("duration").toInt(), 4000);
        QCOMPARE(depth(app), 2);
        QVERIFY(!app.app().audioPlayerService().hasBook());
    }

    void downloadButtonFollowsTheDownload()
    {
        Library library;
        library.audioDelayMs = 300;
        library.addChapters("4401", {2, 2, 2});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        openBook(app, makeBook());
        QVERIFY(chaptersShown(app, 3));
        QQuickItem* button = app.find("downloadButton");
        QQuickItem* icon = app.find("downloadIcon");
        QCOMPARE(icon->property("icon").toString(), QStringLiteral("download"));
        QVERIFY(!QmlTestApp::isShown(app.find("downloadProgress")));

        app.click(button);
        QVERIFY(QmlTestApp::waitFor([&] { return !button->isEnabled(); }));
        QVERIFY(QmlTestApp::isShown(app.find("snackBar")));
        QCOMPARE(textOf(QmlTestApp::findIn(app.find("snackBar"), QStringLiteral("snackBarText"))),
                 QStringLiteral("Descargando..."));
        // The progress shows chapters done of chapters asked for, as they finish.
        QVERIFY(QmlTestApp::isShown(app.find("downloadProgress")));
        QVERIFY(QmlTestApp::waitFor([&] { return textOf(app.find("downloadProgressText")) == "1/3"; }));
        QVERIFY(app.find("downloadProgressBar")->width() > 0);
        // A second press while it runs is not possible: the button stays disabled until the end.
        QVERIFY(QmlTestApp::waitFor([&] { return button->isEnabled(); }, 10000));
        QCOMPARE(icon->property("icon").toString(), QStringLiteral("download_done"));
        QVERIFY(!QmlTestApp::isShown(app.find("downloadProgress")));
        QVERIFY(app.app().downloads().isDownloaded("4401"));

        // Played afterwards, the chapters come from the files: every row shows the done mark.
        app.click(app.find("playButton"));
        QVERIFY(QmlTestApp::waitFor([&] { return playerOnTop(app) && !busy(app); }, 10000));
        const ChapterList playing = app.app().audioPlayerService().chapters();
        QCOMPARE(playing.size(), 3);
        for (const Chapter& chapter : playing)
            QVERIFY(chapter.localPath.has_value());
        for (QQuickItem* row : rowsIn(app.find("playerChapters")))
            QVERIFY(QmlTestApp::isShown(QmlTestApp::findIn(row, "chapterDownloaded")));
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void closedPageStillStartsWhatItWasAsked()
    {
        Library library;
        library.chaptersDelayMs = 300;
        library.addChapters("4401", {30});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));

        // "Reproducir", then back before the chapters arrive: the book still plays, and the player
        // does not open over the shell.
        openBook(app, makeBook());
        app.click(app.find("playButton"));
        back(app);
        // The action ends once playback has started; by the time the position moves, it has.
        QVERIFY(
            QmlTestApp::waitFor([&] { return app.app().audioPlayerService().positionMs() > 500; }, 10000));
        QVERIFY(app.app().audioPlayerService().playing());
        QCOMPARE(depth(app), 1);
        // The shell shows the mini player for it; a tap on it opens the player, Escape closes it.
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("miniPlayer")); }));
        QCOMPARE(textOf(app.find("miniPlayerTitle")), QStringLiteral("Marianela"));
        app.click(app.find("miniPlayerTitle"));
        QVERIFY(
            QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("playerPage")) && !busy(app); }));
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QVERIFY(QmlTestApp::waitFor([&] { return depth(app) == 1 && !busy(app); }));

        // The download button, then back: the download still starts.
        BookFields shorter;
        shorter.description.reset();
        openBook(app, makeBook(shorter));
        app.click(app.findNamed("Descargar"));
        QTest::keyClick(app.window(), Qt::Key_Escape);
        QVERIFY(QmlTestApp::waitFor([&] { return !busy(app); }));
        QVERIFY(QmlTestApp::waitFor([&] { return app.app().downloads().isDownloaded("4401"); }, 10000));
        QCOMPARE(depth(app), 1);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void heartTogglesAndHomeFavouritesFollow()
    {
        Library library;
        library.addChapters("4401", {30});
        QmlTestApp app(library.server.baseUrl());
        QVERIFY2(app.load(phone), qPrintable(app.errorText()));
        QVERIFY(!QmlTestApp::isShown(app.find("favoritesSection")));
        const AudiobookPtr book = makeBook();

        auto heartIcon = [&] {
            QQuickItem* heart = app.find("favoriteButton", true);
            return heart ? QQmlProperty::read(heart, "icon.source").toUrl().fileName() : QString();
        };
        openBook(app, book);
        QVERIFY(QmlTestApp::waitFor([&] { return heartIcon() == "favorite_border.svg"; }));

        // Each toggle shows in the heart once it is done, and in the home screen's section.
        for (const bool favourite : {true, false}) {
            app.click(app.findNamed(favourite ? "Añadir a favoritos" : "Quitar de favoritos"));
            const QString expected = favourite ? "favorite.svg" : "favorite_border.svg";
            QVERIFY(QmlTestApp::waitFor([&] { return heartIcon() == expected; }));
            back(app);
            QVERIFY(QmlTestApp::waitFor(
                [&] { return QmlTestApp::isShown(app.find("favoritesSection")) == favourite; }));
            openBook(app, book);
            QVERIFY(QmlTestApp::waitFor([&] { return heartIcon() == expected; }));
        }
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }
};

QTEST_MAIN(DetailScreenTest)
#include "test_qml_detail.moc"
