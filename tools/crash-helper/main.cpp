// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// quillora_crash_helper download <data folder> <server address> <chapter count>
//     Downloads the book "libro" (chapters c0…, from <server>/audio/c<i>.mp3) into the data folder, as
//     the app does, and exits with 0 once it is complete, 1 when a transfer fails.
// quillora_crash_helper delete <data folder>
//     Deletes the downloaded book "libro" and exits with 0.
// quillora_crash_helper scan <data folder> <music folder>
//     Scans the music folder (and the app's download root) for books, over and over, until killed (at
//     most 30 s).
// quillora_crash_helper progress <data folder>
//     Plays the book "libro" on a clock-driven engine, saving its position every millisecond and
//     switching chapters, while it writes batches of books into the catalogue cache. Runs until
//     killed (at most 30 s).
//
// With QUILLORA_KILL_AT_RENAME=<n> in the environment the program kills itself with SIGKILL right
// after the n-th file it has put in place by renaming (a downloaded chapter), so that a test can stop
// it between a chapter's file and its record.

#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/failure.h"
#include "services/audio_engine.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/preferences.h"
#include "services/record_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>
#include <csignal>
#include <dlfcn.h>

namespace {

int killAtRename = 0;
int renames = 0;

} // namespace

// Stands in front of the C library's rename() for the whole process.
extern "C" int rename(const char* from, const char* to) noexcept
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (result == 0 && killAtRename > 0 && ++renames == killAtRename)
        raise(SIGKILL);
    return result;
}

namespace {

AudiobookPtr theBook()
{
    Audiobook book;
    book.id = QStringLiteral("libro");
    book.title = QStringLiteral("Libro");
    book.author = QStringLiteral("Autora");
    return makeAudiobook(std::move(book));
}

ChapterList chapters(const QString& server, int count)
{
    ChapterList list;
    for (int i = 0; i < count; ++i) {
        Chapter chapter;
        chapter.id = QStringLiteral("c%1").arg(i);
        chapter.title = chapter.id;
        chapter.audioUrl = server + QStringLiteral("/audio/c%1.mp3").arg(i);
        chapter.sectionNumber = i + 1;
        list.append(chapter);
    }
    return list;
}

// An engine whose position is the time since its source was set; it never ends a chapter.
class ClockEngine : public AudioEngine {
public:
    QCoro::Task<> setSource(QUrl) override
    {
        m_clock.start();
        co_return;
    }
    QCoro::Task<> play() override
    {
        m_playing = true;
        co_return;
    }
    void pause() override { m_playing = false; }
    void setNextSource(QUrl) override {}
    void seek(Position) override {}
    void setVolume(double) override {}
    void setSpeed(double) override {}
    void setSkipSilence(bool) override {}
    void setLevelVolume(bool) override {}
    void setMono(bool) override {}
    Position position() const override
    {
        return m_clock.isValid() ? Position(m_clock.nsecsElapsed() / 1000) : Position(0);
    }
    bool playing() const override { return m_playing; }
    std::optional<Position> duration() const override { return std::nullopt; }
    double speed() const override { return 1.0; }
    QList<ChapterMark> chapterMarks() const override { return {}; }
    void release() override {}

private:
    QElapsedTimer m_clock;
    bool m_playing = false;
};

QList<AudiobookPtr> batch(int number)
{
    QList<AudiobookPtr> books;
    for (int i = 0; i < 20; ++i) {
        Audiobook book;
        book.id = QStringLiteral("b%1-%2").arg(number).arg(i);
        book.title = QStringLiteral("Lote %1").arg(number);
        books.append(makeAudiobook(std::move(book)));
    }
    return books;
}

QCoro::Task<> writeBatches(DatabaseService& database)
{
    for (int number = 0;; ++number)
        co_await database.cacheBooks(batch(number));
}

// The stores of the data folder, as the app sets them up.
struct Stores {
    explicit Stores(const QString& dataDir)
        : database(dataDir + QStringLiteral("/databases"))
        , records(database)
    {}
    DatabaseService database;
    RecordStore records;
};

void exitWith(int code)
{
    // Queued: the work may end before the event loop has started.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

QCoro::Task<> download(RecordStore& records, QString dataDir, QString server, int count)
{
    QNetworkAccessManager network;
    DownloadService service(records, network, dataDir + QStringLiteral("/documents"),
                            std::chrono::seconds(5));
    int code = 0;
    try {
        co_await service.downloadBook(theBook(), chapters(server, count));
    } catch (const Failure&) {
        code = 1;
    }
    exitWith(code);
}

QCoro::Task<> remove(RecordStore& records, QString dataDir)
{
    QNetworkAccessManager network;
    DownloadService service(records, network, dataDir + QStringLiteral("/documents"));
    int code = 0;
    try {
        co_await service.deleteBookDownloads(theBook()->id);
    } catch (const Failure&) {
        code = 1;
    }
    exitWith(code);
}

QCoro::Task<> scan(RecordStore& records, QString dataDir, QString music)
{
    LocalLibraryService library(records, dataDir + QStringLiteral("/documents"), QProcessEnvironment(),
                                {music}, dataDir + QStringLiteral("/covers"));
    for (;;)
        co_await library.scanDevice();
}

QCoro::Task<> play(AudioPlayerService& service, DatabaseService& database)
{
    const ChapterList list = chapters(QStringLiteral("http://127.0.0.1:9"), 8);
    co_await service.loadBook(theBook(), list, 0);
    auto* switcher = new QTimer(&service);
    QObject::connect(switcher, &QTimer::timeout, &service, [&service, list] {
        auto loading = service.loadChapter((service.currentIndex() + 1) % list.size());
    });
    switcher->start(7);
    co_await writeBatches(database);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    killAtRename = qEnvironmentVariableIntValue("QUILLORA_KILL_AT_RENAME");
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    const QString dataDir = arguments.value(2);
    Stores stores(dataDir);
    QTimer::singleShot(30000, &app,
                       [] { QCoreApplication::exit(3); }); // never expected: a test kills or ends it first

    if (mode == QLatin1String("download") && arguments.size() == 5) {
        auto running = download(stores.records, dataDir, arguments[3], arguments[4].toInt());
        return app.exec();
    }
    if (mode == QLatin1String("delete") && arguments.size() == 3) {
        auto running = remove(stores.records, dataDir);
        return app.exec();
    }
    if (mode == QLatin1String("scan") && arguments.size() == 4) {
        auto running = scan(stores.records, dataDir, arguments[3]);
        return app.exec();
    }
    if (mode == QLatin1String("progress") && arguments.size() == 3) {
        Preferences preferences(dataDir + QStringLiteral("/preferences.ini"));
        AudioPlayerService service(std::make_unique<ClockEngine>(), preferences, stores.records,
                                   std::chrono::milliseconds(1));
        auto running = play(service, stores.database);
        return app.exec();
    }
    return 2;
}
