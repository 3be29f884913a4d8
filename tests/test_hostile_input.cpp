// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Hostile input: folders and files with awkward names, deep trees, link loops and unreadable entries
// under the scanned folders; book and chapter ids, addresses and file names from a hostile catalogue
// reaching the clients, the download service and the engine; answers that never end and servers
// nobody vouches for. Nothing may crash, nothing may be written or deleted outside the download root,
// nothing but the web may be fetched, and whatever the scan keeps must still lead to its file.

#include "failure_of.h"
#include "generated_audio.h"
#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/failure.h"
#include "records/playback_progress.h"
#include "services/archive_api.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/http_client.h"
#include "services/librivox_api.h"
#include "services/local_library_service.h"
#include "services/mpv_audio_engine.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// Creates a file from raw name bytes, so that names which are not UTF-8 can be made. By default it
// begins as an MPEG audio frame does, enough for the scan to take it for audio.
bool makeFile(const QByteArray& path, const QByteArray& content = QByteArray("\xFF\xFB\x90\xC0", 4))
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return written;
}

// Every path under `root` (files, folders and links, not followed), relative to it, except those
// under one of `skipped`.
QStringList entriesUnder(const QString& root, const QStringList& skipped = {})
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        if (std::none_of(skipped.begin(), skipped.end(),
                         [&](const QString& s) { return relative.startsWith(s); }))
            entries << relative;
    }
    entries.sort();
    return entries;
}

// Removes a tree that QDir cannot: names that are not UTF-8, or paths longer than a path may be.
// rm walks the tree by folder handles and takes names as bytes.
struct RemovedByRm {
    QString path;
    ~RemovedByRm() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path}); }
};

AudiobookPtr bookWithId(const QString& id)
{
    Audiobook book;
    book.id = id;
    book.title = QStringLiteral("Hostil");
    return makeAudiobook(std::move(book));
}

Chapter chapterWith(const QString& id, const QString& url)
{
    Chapter chapter;
    chapter.id = id;
    chapter.title = QStringLiteral("Capítulo");
    chapter.audioUrl = url;
    return chapter;
}

TestResponse audioResponse()
{
    TestResponse response;
    response.body = "audio";
    response.headers = {{"Content-Type", "audio/mpeg"}};
    return response;
}

} // namespace

Q_DECLARE_METATYPE(TestResponse)

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void awkwardNamesAreScannedAndLeadToTheirFiles();
    void deepTreesAndLinkLoops();
    void tooDeepForAPathIsPassedOver();
    void unreadableFolderIsPassedOver();
    void hostileIdsNeverLeaveTheDownloadRoot_data();
    void hostileIdsNeverLeaveTheDownloadRoot();
    void hostileIdsNeverDeleteOutsideTheRoot();
    void deeplyNestedStoredTextIsRefused();
    void catalogueAddressesOnlyFromTheWeb();
    void storedLocalAddressesAreNeverFetched_data();
    void storedLocalAddressesAreNeverFetched();
    void archiveNamesStayInTheItemFolder();
    void catalogueAnswersAreBounded_data();
    void catalogueAnswersAreBounded();
    void untrustedServersAreRefusedEverywhere();
};

// Quotes, newlines, backslashes, URL syntax, names that are not UTF-8 and empty files: every chapter
// the scan keeps names a file that exists, as a path and as a file URI, and the stored result reads
// back as it was found. Files and folders whose names are not valid UTF-8 are left out: no text path
// would lead to them; so are empty files.
void HostileInputTest::awkwardNamesAreScannedAndLeadToTheirFiles()
{
    QTemporaryDir dir;
    const RemovedByRm cleanup{dir.filePath("Music")};
    const QByteArray music = QFile::encodeName(dir.filePath("Music"));
    const QList<QByteArray> folders{"Libro \"raro\"\nsegunda l\xC3\xADnea", "back\\slash",
                                    "caf\xE9 (latin-1)", "50% #1 ?x=y&z"};
    const QList<QByteArray> names{"a\"b\".mp3",   "line\nbreak.mp3", "tab\there.ogg",
                                  "\xFF\xFE.mp3", "na\xEFve.flac",   "empty.wav",
                                  "%41%2F.mp3",   "a#b?c.mp3",       "back\\slash.mp3"};
    QVERIFY(QDir().mkpath(dir.filePath("Music")));
    for (const QByteArray& folder : folders) {
        QVERIFY(::mkdir((music + '/' + folder).constData(), 0755) == 0);
        for (const QByteArray& name : names)
            QVERIFY(name == "empty.wav" ? makeFile(music + '/' + folder + '/' + name, QByteArray())
                                        : makeFile(music + '/' + folder + '/' + name));
    }

    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    LocalLibraryService scanner(records, dir.filePath("documents"), QProcessEnvironment(),
                                {QString::fromLocal8Bit(music)}, dir.filePath("covers"));
    const QList<AudiobookPtr> books = syncWait(scanner.scanDevice());
    QVERIFY(!books.isEmpty());

    int chapterCount = 0;
    for (const AudiobookPtr& book : books) {
        const ChapterList chapters = syncWait(scanner.getChaptersForBook(book->id));
        QVERIFY(!chapters.isEmpty());
        for (const Chapter& chapter : chapters) {
            ++chapterCount;
            QVERIFY2(QFileInfo(*chapter.localPath).isFile(), qPrintable(*chapter.localPath));
            QCOMPARE(QUrl(chapter.audioUrl).toLocalFile(), *chapter.localPath);
        }
    }
    // Every name that is UTF-8, in every folder whose own name is UTF-8 (the others cannot be named),
    // but the empty file, which holds no audio.
    QCOMPARE(books.size(), 3);
    QCOMPARE(chapterCount, 3 * 6);

    const QList<AudiobookPtr> stored = syncWait(scanner.getScannedBooks());
    QCOMPARE(stored.size(), books.size());
    for (qsizetype i = 0; i < books.size(); ++i) {
        QCOMPARE(stored[i]->id, books[i]->id);
        QCOMPARE(stored[i]->title, books[i]->title);
    }
}

// A tree a thousand folders deep is walked to its bottom; links, including one that loops back to
// the root and one that points nowhere, are not followed and are not chapters.
void HostileInputTest::deepTreesAndLinkLoops()
{
    QTemporaryDir dir;
    const QString music = dir.filePath("Music");
    QString deep = music;
    for (int level = 0; level < 1000; ++level)
        deep += QStringLiteral("/d");
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(makeFile(QFile::encodeName(deep + "/fondo.mp3")));
    QVERIFY(QDir().mkpath(music + "/loop"));
    QVERIFY(QFile::link(music, music + "/loop/back"));
    QVERIFY(QFile::link(music + "/loop", music + "/loop/self"));
    QVERIFY(QFile::link(music + "/nowhere.mp3", music + "/loop/dangling.mp3"));
    QVERIFY(QFile::link(deep + "/fondo.mp3", music + "/loop/link.mp3"));

    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    LocalLibraryService scanner(records, dir.filePath("documents"), QProcessEnvironment(), {music},
                                dir.filePath("covers"));
    const QList<AudiobookPtr> books = syncWait(scanner.scanDevice());
    QCOMPARE(books.size(), 1);
    const ChapterList chapters = syncWait(scanner.getChaptersForBook(books.first()->id));
    QCOMPARE(chapters.size(), 1);
    QCOMPARE(*chapters.first().localPath, deep + "/fondo.mp3");
}

// A tree deeper than a whole path may name cannot be listed beyond that depth: the part too deep is
// passed over, without running out of stack, and the scan lists what it could read.
void HostileInputTest::tooDeepForAPathIsPassedOver()
{
    QTemporaryDir dir;
    const QString music = dir.filePath("Music");
    const RemovedByRm cleanup{music};
    QVERIFY(QDir().mkpath(music + "/libro"));
    QVERIFY(makeFile(QFile::encodeName(music + "/libro/a.mp3")));
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    LocalLibraryService scanner(records, dir.filePath("documents"), QProcessEnvironment(), {music},
                                dir.filePath("covers"));
    QCOMPARE(syncWait(scanner.scanDevice()).size(), 1);

    // Built one level at a time relative to the previous one, beyond what a whole path may hold.
    int folder = ::open(QFile::encodeName(music).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    for (int level = 0; level < 2200; ++level) {
        QVERIFY(::mkdirat(folder, "dd", 0755) == 0);
        const int next = ::openat(folder, "dd", O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        QVERIFY(folder >= 0);
    }
    QVERIFY(::close(::openat(folder, "fondo.mp3", O_WRONLY | O_CREAT, 0644)) == 0);
    ::close(folder);

    // The first levels hold no audio, and "fondo.mp3" lies beyond what a path may name.
    const QList<AudiobookPtr> books = syncWait(scanner.scanDevice());
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first()->title, QStringLiteral("libro"));
}

void HostileInputTest::unreadableFolderIsPassedOver()
{
    QTemporaryDir dir;
    const QString locked = dir.filePath("Music/cerrado");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(makeFile(QFile::encodeName(locked + "/a.mp3")));
    QVERIFY(makeFile(QFile::encodeName(dir.filePath("Music/b.mp3"))));
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(locked + "/a.mp3").constData(), 0) == 0);
    const bool blocked = ::access(QFile::encodeName(locked).constData(), R_OK) != 0;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    LocalLibraryService scanner(records, dir.filePath("documents"), QProcessEnvironment(),
                                {dir.filePath("Music")}, dir.filePath("covers"));
    if (!blocked) {
        // As the superuser the file can be opened too, so its first bytes show it is audio.
        const QList<AudiobookPtr> books = syncWait(scanner.scanDevice());
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        QCOMPARE(books.size(), 2);
        QSKIP("running as root: permissions do not block reading, so an unreadable folder cannot be made");
    }
    const QList<AudiobookPtr> books = syncWait(scanner.scanDevice());
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first()->title, QStringLiteral("Music"));
}

void HostileInputTest::hostileIdsNeverLeaveTheDownloadRoot_data()
{
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<QString>("chapterId");
    QTest::addColumn<QString>("audioPath");
    QTest::addColumn<QString>("savedAs"); // relative to the download root; empty when refused

    const QString longName(300, QLatin1Char('x'));
    const QString nul = QString(QChar(0));
    QTest::newRow("book ..") << ".."
                             << "c"
                             << "/a.mp3"
                             << "";
    QTest::newRow("book .") << "."
                            << "c"
                            << "/a.mp3"
                            << "";
    QTest::newRow("empty book id") << ""
                                   << "c"
                                   << "/a.mp3"
                                   << "";
    QTest::newRow("book a/b") << "a/b"
                              << "c"
                              << "/a.mp3"
                              << "";
    QTest::newRow("book ../../fuera") << "../../fuera"
                                      << "c"
                                      << "/a.mp3"
                                      << "";
    QTest::newRow("book a\\b") << "a\\b"
                               << "c"
                               << "/a.mp3"
                               << "";
    QTest::newRow("book with NUL") << "a" + nul + "b"
                                   << "c"
                                   << "/a.mp3"
                                   << "";
    QTest::newRow("book NUL only") << nul << "c"
                                   << "/a.mp3"
                                   << "";
    QTest::newRow("long book id") << longName << "c"
                                  << "/a.mp3"
                                  << "";
    QTest::newRow("chapter ..") << "libro"
                                << ".."
                                << "/a.mp3"
                                << "";
    QTest::newRow("chapter ../x") << "libro"
                                  << "../x"
                                  << "/a.mp3"
                                  << "";
    QTest::newRow("chapter with NUL") << "libro"
                                      << "c" + nul << "/a.mp3"
                                      << "";
    QTest::newRow("long chapter id") << "libro" << longName << "/a.mp3"
                                     << "";
    // An extension that cannot be part of one file name is left out: the chapter keeps its id.
    QTest::newRow("extension with an encoded slash") << "libro"
                                                     << "c"
                                                     << "/a.b%2F..%2F..%2Ffuera"
                                                     << "libro/c";
    QTest::newRow("extension with an encoded backslash") << "libro"
                                                         << "c"
                                                         << "/a.b%5C..%5Cfuera"
                                                         << "libro/c";
    QTest::newRow("extension with an encoded NUL") << "libro"
                                                   << "c"
                                                   << "/a.mp3%00"
                                                   << "libro/c";
    QTest::newRow("long extension") << "libro"
                                    << "c"
                                    << "/a." + longName << "libro/c";
    QTest::newRow("percent-encoded dots stay a plain name") << "%2e%2e"
                                                            << "%2e%2e"
                                                            << "/a.mp3"
                                                            << "%2e%2e/%2e%2e.mp3";
    QTest::newRow("dots inside a name") << "..a"
                                        << "c.."
                                        << "/x.y.mp3"
                                        << "..a/c...mp3";
}

// Each hostile id is refused with a Failure before anything is written, or lands inside the download
// root; nothing outside it changes, and a refused chapter is not recorded.
void HostileInputTest::hostileIdsNeverLeaveTheDownloadRoot()
{
    QFETCH(QString, bookId);
    QFETCH(QString, chapterId);
    QFETCH(QString, audioPath);
    QFETCH(QString, savedAs);

    TestHttpServer server;
    server.fallback([](const TestRequest&) {
        TestResponse response;
        response.body = "audio";
        response.headers = {{"Content-Type", "audio/mpeg"}};
        return response;
    });
    QTemporaryDir dir;
    QVERIFY(makeFile(QFile::encodeName(dir.filePath("fuera.txt"))));
    QNetworkAccessManager network;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService service(records, network, dir.filePath("documents"));
    QVERIFY(QDir().mkpath(dir.filePath("documents/downloads")));
    const QStringList outside = entriesUnder(dir.path(), {"documents/downloads/", "databases"});

    const Chapter chapter = chapterWith(chapterId, server.baseUrl().toString() + audioPath);
    if (savedAs.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(service.downloadBook(bookWithId(bookId), {chapter})));
        QVERIFY(!syncWait(service.isChapterDownloaded(bookId, chapterId)));
        QCOMPARE(syncWait(service.getDownloadedBookIds()), QStringList());
    } else {
        syncWait(service.downloadBook(bookWithId(bookId), {chapter}));
        QCOMPARE(syncWait(service.getLocalPath(bookId, chapterId)),
                 std::optional<QString>(dir.filePath("documents/downloads/" + savedAs)));
        QVERIFY(QFileInfo(dir.filePath("documents/downloads/" + savedAs)).isFile());
    }
    QCOMPARE(entriesUnder(dir.path(), {"documents/downloads/", "databases"}), outside);
}

// Deleting books under hostile ids removes no folder but the book's own inside the root.
void HostileInputTest::hostileIdsNeverDeleteOutsideTheRoot()
{
    TestHttpServer server;
    server.fallback([](const TestRequest&) {
        TestResponse response;
        response.body = "audio";
        return response;
    });
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("documents")));
    QVERIFY(makeFile(QFile::encodeName(dir.filePath("documents/fuera.txt"))));
    QNetworkAccessManager network;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService service(records, network, dir.filePath("documents"));
    syncWait(
        service.downloadBook(bookWithId("keep"), {chapterWith("c", server.baseUrl().toString() + "/a.mp3")}));
    const QStringList before = entriesUnder(dir.path(), {"databases"});

    for (const QString& id :
         {QString(".."), QString("."), QString(""), QString("../documents"), QString("keep/.."), QString("/"),
          QString(QChar(0)), QString("keep/c.mp3"), QString(300, 'x')}) {
        try {
            syncWait(service.deleteBookDownloads(id));
        } catch (const Failure&) {
        }
        QCOMPARE(entriesUnder(dir.path(), {"databases"}), before);
    }
    QVERIFY(syncWait(service.isChapterDownloaded("keep", "c")));
    QCOMPARE(syncWait(service.getDownloadedBookIds()), QStringList{"keep"});
}

// Stored texts edited by hand or damaged into arrays nested a hundred thousand deep: every reader
// refuses them with a Failure instead of recursing through them (writing a genre that is itself a
// list as text recursed once per level).
void HostileInputTest::deeplyNestedStoredTextIsRefused()
{
    const QString nested = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    const QString book = R"({"id":"a","title":"b","genres":[)" + nested + "]}";
    QVERIFY_THROWS_EXCEPTION(Failure, Audiobook::fromJsonText(book));
    QVERIFY_THROWS_EXCEPTION(Failure,
                             PlaybackProgress::fromJsonText(R"({"bookId":"a","updatedAt":)" + nested + "}"));
    QVERIFY_THROWS_EXCEPTION(Failure, LocalLibraryService::scannedChaptersFromText("[" + nested + "]"));
    // Nesting as deep as real records ever go still reads.
    const QString shallow = QString(100, QLatin1Char('[')) + QString(100, QLatin1Char(']'));
    QCOMPARE(Audiobook::fromJsonText(R"({"id":"a","title":"b","genres":[)" + shallow + "]}")->genres.size(),
             1);
}

// A LibriVox answer whose every address but one is not a web address: the book keeps none of them, its
// chapters only the one, and a download asks the server for that one alone.
void HostileInputTest::catalogueAddressesOnlyFromTheWeb()
{
    TestHttpServer server;
    const QByteArray good = server.baseUrl().toEncoded() + "/uno.mp3";
    server.route("/api/feed/audiobooks/title/%5Ehostil", TestResponse::json(R"({"books":[{"id":"7",
        "coverart_thumbnail":"file:///etc/passwd","coverart_jpg":"qrc:/qt-project.org/qmldir",
        "url_zip_file":"/etc/shadow","url_rss":"data:text/xml,x","url_librivox":"javascript:x"}]})"));
    server.route("/api/feed/audiotracks", TestResponse::json(R"({"sections":[
        {"id":"1","listen_url":"/etc/passwd"},
        {"id":"2","listen_url":"file:///etc/passwd"},
        {"id":"3","listen_url":"data:audio/mpeg;base64,SUQzBAAAAAAAAA=="},
        {"id":"4","listen_url":"qrc:/qt-project.org/qmldir"},
        {"id":"5","listen_url":"smb://servidor/x.mp3"},
        {"id":"6","listen_url":")" + good + R"("}]})"));
    server.route("/uno.mp3", audioResponse());
    QNetworkAccessManager network;
    HttpClient http(network);
    LibrivoxApi librivox(http, server.baseUrl());

    const QList<AudiobookPtr> books = syncWait(librivox.searchAudiobooks(0, QStringLiteral("hostil")), 30s);
    QCOMPARE(books.size(), 1);
    const Audiobook& book = *books.first();
    QVERIFY(!book.coverUrl && !book.zipUrl && !book.rssUrl && !book.librivoxUrl);
    const ChapterList chapters = syncWait(librivox.getChapters(book.id), 30s);
    QCOMPARE(chapters.size(), 1);
    QCOMPARE(chapters.first().audioUrl, QString::fromLatin1(good));

    QTemporaryDir dir;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService downloads(records, network, dir.filePath("documents"));
    server.clearRequests();
    syncWait(downloads.downloadBook(books.first(), chapters), 30s);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path, QByteArray("/uno.mp3"));
}

// Chapters stored before addresses were checked, such as a section whose audio was inline data or a
// local file: "Descargar" fails with a notice and writes nothing (it used to crash on inline data).
void HostileInputTest::storedLocalAddressesAreNeverFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("inline data") << "data:audio/mpeg;base64," +
                                        QString::fromLatin1(QByteArray(4096, 'a').toBase64());
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("bare path") << "/etc/passwd";
}

void HostileInputTest::storedLocalAddressesAreNeverFetched()
{
    QFETCH(QString, address);
    QTemporaryDir dir;
    QNetworkAccessManager network;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService downloads(records, network, dir.filePath("documents"));
    const std::optional<Failure> failure =
        failureOf(downloads.downloadBook(bookWithId("libro"), {chapterWith("c", address)}), 30s);
    QVERIFY(failure);
    QVERIFY(!failure->message().isEmpty());
    QVERIFY(!syncWait(downloads.isChapterDownloaded("libro", "c")));
    QCOMPARE(entriesUnder(dir.filePath("documents")).filter(QStringLiteral("c.")), QStringList());
}

// Archive file names that climb out of the item's folder, start at the root or hold control
// characters are not files of the item: no chapter, no cover, no request outside /download/item/.
void HostileInputTest::archiveNamesStayInTheItemFolder()
{
    TestHttpServer server;
    const Json files = Json::array({
        Json{{"name", "../../../fuera_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "/etc/passwd_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "tomo/../../arriba_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "./punto_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "tomo//doble_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "tomo\\..\\..\\barra_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "timbre\a_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "salto\n_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "%2e%2e/%2e%2e/codificado_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "Tomo 1/capitulo_01_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "capitulo_02_64kb.mp3"}, {"format", "64Kbps MP3"}},
        Json{{"name", "../portada.jpg"}, {"format", "JPEG"}},
        Json{{"name", "portada.jpg"}, {"format", "JPEG"}},
    });
    server.route("/metadata/item",
                 TestResponse::json(QByteArray::fromStdString(Json{{"files", files}}.dump())));
    server.fallback([](const TestRequest&) { return audioResponse(); });
    QNetworkAccessManager network;
    HttpClient http(network);
    ArchiveApi archive(http, server.baseUrl());

    const std::optional<ArchiveItem> item = syncWait(archive.getItem(QStringLiteral("item")), 30s);
    QVERIFY(item);
    const QString folder = server.baseUrl().toString() + QStringLiteral("/download/item/");
    QCOMPARE(item->coverUrl, folder + QStringLiteral("portada.jpg"));
    QStringList addresses;
    for (const Chapter& chapter : item->chapters)
        addresses << chapter.audioUrl.mid(folder.size());
    QCOMPARE(addresses, (QStringList{"%252e%252e/%252e%252e/codificado_64kb.mp3",
                                     "Tomo%201/capitulo_01_64kb.mp3", "capitulo_02_64kb.mp3"}));

    QTemporaryDir dir;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService downloads(records, network, dir.filePath("documents"));
    server.clearRequests();
    syncWait(downloads.downloadBook(bookWithId("item"), item->chapters), 30s);
    QCOMPARE(server.requests().size(), 3);
    for (const TestRequest& request : server.requests()) {
        const QString path = QDir::cleanPath(QUrl::fromPercentEncoding(request.path));
        QVERIFY2(path.startsWith(QLatin1String("/download/item/")), qPrintable(path));
    }

    // An identifier that is no folder name makes no request at all.
    server.clearRequests();
    for (const QString& identifier : {QString(".."), QString("a/../b"), QString(""), QString("x\ty")})
        QCOMPARE(syncWait(archive.getItem(identifier), 30s), std::nullopt);
    QVERIFY(server.requests().isEmpty());
}

void HostileInputTest::catalogueAnswersAreBounded_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<Failure::Kind>("kind");
    TestResponse drip = TestResponse::json(QByteArray(400, ' ') + "{}");
    drip.dripMs = 25;
    TestResponse endless = TestResponse::json(QByteArray(64 * 1024, ' ') + "{}");
    endless.sendLength = false;
    TestResponse declared = TestResponse::json(QByteArray(64 * 1024, ' ') + "{}");
    QTest::newRow("a byte at a time") << drip << Failure::Kind::Timeout;
    QTest::newRow("larger than the limit, undeclared") << endless << Failure::Kind::MalformedAnswer;
    QTest::newRow("declared larger than the limit") << declared << Failure::Kind::MalformedAnswer;
}

// Both catalogues give up on an answer that takes too long in all or grows too large, even while
// every byte arrives inside the inactivity timeout.
void HostileInputTest::catalogueAnswersAreBounded()
{
    QFETCH(TestResponse, response);
    QFETCH(Failure::Kind, kind);
    TestHttpServer server;
    server.fallback([response](const TestRequest&) { return response; });
    QNetworkAccessManager network;
    HttpClient http(network, 10s, AnswerBounds{2s, 16 * 1024});
    LibrivoxApi librivox(http, server.baseUrl());
    ArchiveApi archive(http, server.baseUrl());

    const std::optional<Failure> search = failureOf(librivox.searchAudiobooks(0), 30s);
    QVERIFY(search);
    QCOMPARE(search->kind(), kind);
    const std::optional<Failure> spanish = failureOf(archive.searchSpanish(1), 30s);
    QVERIFY(spanish);
    QCOMPARE(spanish->kind(), kind);
}

// A server with a certificate nobody signed: the catalogue, a download and playback all refuse it, and
// all three say why. Trusted explicitly, the same server plays, so the refusal is the check.
void HostileInputTest::untrustedServersAreRefusedEverywhere()
{
    TestHttpServer server(TestHttpServer::Security::SelfSignedTls);
    server.route("/api/feed/audiobooks/title/%5Eall", TestResponse::json(R"({"books":[{"id":"1"}]})"));
    TestResponse wav;
    wav.body = wavTone(0.5);
    wav.headers = {{"Content-Type", "audio/wav"}};
    server.route("/uno.wav", wav);
    const QUrl audio = server.baseUrl().resolved(QUrl("/uno.wav"));
    const QString untrusted = QStringLiteral("La conexión segura con el servidor no es de confianza.");
    QNetworkAccessManager network;
    HttpClient http(network);

    LibrivoxApi librivox(http, server.baseUrl());
    const std::optional<Failure> search = failureOf(librivox.searchAudiobooks(0), 30s);
    QVERIFY(search);
    QCOMPARE(search->message(), untrusted);

    QTemporaryDir dir;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService downloads(records, network, dir.filePath("documents"));
    const std::optional<Failure> download =
        failureOf(downloads.downloadBook(bookWithId("libro"), {chapterWith("c", audio.toString())}), 30s);
    QVERIFY(download);
    // The download's notice names the book and then says why.
    QCOMPARE(download->kind(), Failure::Kind::Untrusted);
    QVERIFY2(download->message().endsWith(untrusted), qPrintable(download->message()));
    QVERIFY(!syncWait(downloads.isChapterDownloaded("libro", "c")));

    // libmpv reports an untrusted stream as one it could not open; the player finds out why, whether
    // the stream is the one played or the next, reached by playing into it.
    Preferences preferences(dir.filePath("preferences.ini"));
    AudioPlayerService player(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences, records,
                              5s, {}, {10ms, 20ms, 40ms}, &http);
    const std::optional<Failure> playback = failureOf(
        player.playAfter(player.loadBook(bookWithId("oído"), {chapterWith("c", audio.toString())}, 0)), 30s);
    QVERIFY(playback);
    QCOMPARE(playback->kind(), Failure::Kind::Untrusted);
    QCOMPARE(playback->message(), untrusted);
    Chapter first = chapterWith("a", "https://example.invalid/a.mp3");
    first.localPath = dir.filePath("a.wav");
    QFile local(*first.localPath);
    QVERIFY(local.open(QIODevice::WriteOnly) && local.write(wavTone(0.3)) > 0);
    local.close();
    QSignalSpy failures(&player, &AudioPlayerService::playbackFailed);
    syncWait(player.playAfter(
        player.loadBook(bookWithId("oído"), {first, chapterWith("b", audio.toString())}, 0)));
    QVERIFY(failures.wait(30000));
    QCOMPARE(static_cast<const Failure*>(failures.first().first().constData())->message(), untrusted);
    QVERIFY(server.requests().isEmpty());

    MpvAudioEngine trusting(
        QStringLiteral("null"),
        {{QStringLiteral("tls-ca-file"), QStringLiteral(QUILLORA_FIXTURES_DIR "/tls/loopback.crt")}});
    syncWait(trusting.setSource(audio), 30s);
    QCOMPARE(server.requestsTo("/uno.wav").size(), 1);
}

QTEST_GUILESS_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
