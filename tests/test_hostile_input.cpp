// Hostile local input: folders and files with awkward names, deep trees, link loops and unreadable
// entries under the scanned folders; book and chapter ids from a hostile catalogue reaching the
// download service. Nothing may crash, nothing may be written or deleted outside the download root,
// and whatever the scan keeps must still lead to its file.

#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/failure.h"
#include "records/playback_progress.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates a file from raw name bytes, so that names which are not UTF-8 can be made.
bool makeFile(const QByteArray& path, const QByteArray& content = "x")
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

} // namespace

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
};

// Quotes, newlines, backslashes, URL syntax, names that are not UTF-8 and empty files: every chapter
// the scan keeps names a file that exists, as a path and as a file URI, and the stored result reads
// back as it was found. Files and folders whose names are not valid UTF-8 are left out: no text path
// would lead to them.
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
            QVERIFY(makeFile(music + '/' + folder + '/' + name, name == "empty.wav" ? QByteArray() : "x"));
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
    // Every name that is UTF-8, in every folder whose own name is UTF-8; the others cannot be named.
    QCOMPARE(books.size(), 3);
    QCOMPARE(chapterCount, 3 * 7);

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
        // Unreadable files are only listed, never opened, so they count as chapters like any other.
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

QTEST_GUILESS_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
