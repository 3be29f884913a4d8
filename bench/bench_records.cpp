// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The user's records with a large library stored: 1,000 scanned books (10,000 files) and 200
// downloaded books of 30 chapters. Measures a progress save (UI-thread CPU time and bytes written,
// per save and per minute of playback), deleting a downloaded book of 100 chapters (end to end and
// the longest UI-thread stall), and a reload of the downloads state (UI-thread CPU time and the
// longest stall); then the first operation on the file (its open and check) with 10,000 and 100,000
// catalogue rows cached, after a clean close and after a crash, against a whole-file check of the
// same file. UI-thread time is the main thread's own CPU clock, so time spent waiting for the
// database thread does not count.
#include "app/download_notifier.h"
#include "app/notices.h"
#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/json_fields.h"
#include "records/playback_progress.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Bytes this process has handed to write() and its kin so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The longest gap between the ticks of a 1 ms timer on the UI thread while it runs.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(1);
        m_clock.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

AudiobookPtr bookWith(const QString& id, const QString& title)
{
    Audiobook book;
    book.id = id;
    book.title = title;
    book.author = QStringLiteral("Benito Pérez Galdós");
    book.description = QString(600, QLatin1Char('d'));
    book.coverUrl = QStringLiteral("https://archive.org/services/img/") + id;
    book.genres = {QStringLiteral("Novela")};
    return makeAudiobook(std::move(book));
}

ChapterList chaptersOf(const QString& id, int count, bool local)
{
    ChapterList chapters;
    for (int i = 0; i < count; ++i) {
        Chapter chapter;
        chapter.id = local ? QStringLiteral("%1-%2").arg(id).arg(i) : QString::number(i);
        chapter.title = QStringLiteral("Capítulo %1").arg(i + 1);
        chapter.audioUrl = QStringLiteral("https://archive.org/download/%1/%2_64kb.mp3").arg(id).arg(i);
        chapter.sectionNumber = i + 1;
        if (local)
            chapter.localPath = QStringLiteral("/home/ana/Música/%1/%2.mp3").arg(id).arg(i);
        chapters.append(chapter);
    }
    return chapters;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The first operation on a closed file of `cached` catalogue rows, in ms (median of 5), after a clean
// close or after a crash (the log left beside the file); and a whole-file check of it on its own.
struct OpenFigures {
    double clean = 0;
    double crashed = 0;
    double wholeCheck = 0;
};

OpenFigures measureOpen(const QString& folder, int cached)
{
    // No size limit here, so that the file keeps its size from one open to the next.
    const CatalogCacheLimits keepAll{std::chrono::hours(24 * 30), qint64(1) << 40};
    {
        DatabaseService database(folder, keepAll);
        for (int batch = 0; batch < cached / 1000; ++batch) {
            QList<AudiobookPtr> books;
            for (int i = 0; i < 1000; ++i) {
                const QString id = QStringLiteral("cache_%1").arg(batch * 1000 + i);
                books.append(bookWith(id, QStringLiteral("Libro")));
            }
            syncWait(database.cacheBooks(books));
        }
    }
    const QString path = QDir(folder).filePath(QStringLiteral("quillora.db"));
    auto firstOperation = [&](bool crashed) {
        if (crashed) {
            QFile log(path + QStringLiteral("-wal"));
            log.open(QIODevice::WriteOnly);
        }
        DatabaseService database(folder, keepAll);
        QElapsedTimer clock;
        clock.start();
        syncWait(database.isFavorite(QStringLiteral("nada")));
        return clock.nsecsElapsed() / 1e6;
    };
    OpenFigures figures;
    std::vector<double> clean;
    std::vector<double> crashed;
    std::vector<double> whole;
    for (int run = 0; run < 5; ++run) {
        clean.push_back(firstOperation(false));
        crashed.push_back(firstOperation(true));
        {
            QSqlDatabase check =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            check.setDatabaseName(path);
            check.open();
            QElapsedTimer clock;
            clock.start();
            QSqlQuery(QStringLiteral("PRAGMA quick_check"), check).next();
            whole.push_back(clock.nsecsElapsed() / 1e6);
            check.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
    figures.clean = median(clean);
    figures.crashed = median(crashed);
    figures.wholeCheck = median(whole);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString documents = dir.filePath("documents");
    const QString root = documents + "/downloads";
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);

    // The library: the scan result, and 200 downloaded books of 30 chapters whose files exist.
    QList<ScannedBookRow> scanned;
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("local_%1").arg(1000000 + i);
        scanned.append({id, bookWith(id, QStringLiteral("Libro %1").arg(i))->toJsonText(),
                        json_fields::compactText(chaptersToJson(chaptersOf(id, 10, true)))});
    }
    syncWait(records.replaceScan(scanned));
    LegacyRecords downloaded;
    for (int b = 0; b < 201; ++b) {
        const QString id = QStringLiteral("libro_%1").arg(b);
        const int count = b == 200 ? 100 : 30; // the last one is deleted below
        downloaded.downloads.books.append(
            {id, QStringLiteral("Libro"), bookWith(id, QStringLiteral("Libro"))->toJsonText(),
             json_fields::compactText(chaptersToJson(chaptersOf(id, count, false))), id});
        QDir().mkpath(root + "/" + id);
        for (int c = 0; c < count; ++c) {
            const QString file = QStringLiteral("%1/%2.mp3").arg(id).arg(c);
            downloaded.downloads.chapters.append({id, QString::number(c), file});
            QFile audio(root + "/" + file);
            audio.open(QIODevice::WriteOnly);
            audio.resize(16 * 1024);
        }
    }
    syncWait(records.importLegacy(downloaded));

    // A progress save, as the playback service makes it: the record built and its write queued.
    const int saves = 500;
    std::vector<double> saveCpu;
    const qint64 writtenBefore = bytesWritten();
    for (int i = 0; i < saves; ++i) {
        const double start = threadCpuMs();
        PlaybackProgress progress{QStringLiteral("libro_3"), 4, 1000 * i, QDateTime::currentDateTime()};
        auto writing = records.saveProgress(progress.bookId, progress.toJsonText());
        saveCpu.push_back(threadCpuMs() - start);
        syncWait(std::move(writing));
    }
    const double bytesPerSave = double(bytesWritten() - writtenBefore) / saves;

    // The downloads state, loaded once as at start-up, then reloaded as after a download.
    QNetworkAccessManager network;
    DownloadService downloads(records, network, documents);
    LocalLibraryService library(records, documents, QProcessEnvironment(), {}, dir.filePath("covers"));
    Notices notices(nullptr);
    DownloadNotifier notifier(downloads, library, notices, nullptr);
    QSignalSpy changes(&notifier, &DownloadNotifier::stateChanged);
    notifier.load();
    changes.wait(30000);
    std::vector<double> reloadCpu;
    std::vector<double> reloadStall;
    for (int i = 0; i < 9; ++i) {
        StallMeter meter;
        const double start = threadCpuMs();
        syncWait(notifier.deleteBook(QStringLiteral("nada"))); // deletes nothing, then reloads
        reloadCpu.push_back(threadCpuMs() - start);
        reloadStall.push_back(meter.longestMs());
    }

    // Deleting the 100-chapter book, end to end.
    QElapsedTimer clock;
    double deleteStall = 0;
    double deleteCpu = 0;
    {
        StallMeter meter;
        const double start = threadCpuMs();
        clock.start();
        syncWait(downloads.deleteBookDownloads(QStringLiteral("libro_200")));
        deleteCpu = threadCpuMs() - start;
        deleteStall = meter.longestMs();
    }
    const double deleteMs = clock.nsecsElapsed() / 1e6;
    StallMeter idle;
    QTest::qWait(200);

    // The saver writes every 5 seconds while a book plays.
    const double bytesPerMinute = bytesPerSave * 12;

    std::printf("library: %d scanned books (10,000 files), %lld downloaded books\n", 1000,
                static_cast<long long>(notifier.state().downloadedBooks.size()));
    std::printf("progress save, UI-thread CPU (median of %d):   %8.3f ms   goal < 1 ms: %s\n", saves,
                median(saveCpu), verdict(median(saveCpu) < 1));
    std::printf("progress save, bytes written (mean):          %8.0f B    goal <= 8192 B: %s\n", bytesPerSave,
                verdict(bytesPerSave <= 8192));
    std::printf("the same, per minute of playback (12 saves):  %8.0f B\n", bytesPerMinute);
    std::printf("downloads-state reload, UI-thread CPU (median of 9): %8.2f ms   goal < 16 ms: %s\n",
                median(reloadCpu), verdict(median(reloadCpu) < 16));
    std::printf("downloads-state reload, longest stall (median of 9): %8.2f ms\n", median(reloadStall));
    std::printf("deleting a 100-chapter book, end to end:      %8.2f ms   goal < 200 ms: %s\n", deleteMs,
                verdict(deleteMs < 200));
    std::printf(
        "deleting a 100-chapter book, UI-thread CPU:   %8.2f ms, longest stall %.2f ms   goal < 16 ms: %s\n",
        deleteCpu, deleteStall, verdict(deleteStall < 16));
    std::printf("the same 1 ms timer when idle, longest gap:   %8.2f ms\n", idle.longestMs());

    // Opening: the check at a clean start costs the same whatever the cache holds.
    for (const int cached : {10'000, 100'000}) {
        QTemporaryDir folder;
        const OpenFigures open = measureOpen(folder.path(), cached);
        std::printf(
            "first operation, %6d cached rows, clean start (median of 5): %8.2f ms   goal < 5 ms: %s\n",
            cached, open.clean, verdict(open.clean < 5));
        std::printf("first operation, %6d cached rows, after a crash (whole check): %8.2f ms\n", cached,
                    open.crashed);
        std::printf("whole-file check of the same file alone:            %8.2f ms\n", open.wholeCheck);
    }
    return 0;
}
