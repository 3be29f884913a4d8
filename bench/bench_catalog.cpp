// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Catalogue page costs: parsing and mapping a LibriVox page of 50 books, writing it to the cache,
// reading the cache back from a large table, and how long the UI thread stalls while a big batch is
// written. Prints medians (and the worst case where that is the point) in milliseconds.

#include "services/database_service.h"
#include "services/http_client.h"
#include "services/librivox_api.h"
#include "services/sync_wait.h"

#include <QCoroTimer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Json = nlohmann::json;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double wallMs; // elapsed time as the caller sees it
    double cpuMs;  // processor time of the whole process (both threads), which a busy machine inflates less
};

// Runs `work` `runs` times (after one warm-up run) and gives the medians.
Timing measure(int runs, const std::function<void()>& work)
{
    work();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t cpuStart = std::clock();
        timer.start();
        work();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC);
    }
    return {median(wall), median(cpu)};
}

const char* verdict(double ms, double goalMs)
{
    return ms < goalMs ? "met" : "MISSED";
}

// Each step's goal: one 60 Hz frame.
void report(const char* what, const Timing& timing)
{
    std::printf("%-44s median %7.3f ms (cpu %7.3f ms)   goal < 16 ms: %s\n", what, timing.wallMs,
                timing.cpuMs, verdict(timing.wallMs, 16));
}

// A LibriVox answer of 50 extended books with cover art, each a real recorded book (14 sections,
// authors, translators, genres) under its own id.
QByteArray librivoxPageBody()
{
    QFile file(
        QStringLiteral(QUILLORA_FIXTURES_DIR "/real-api/librivox/audiobooks-es-cuentos-andersen-10304.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    const Json recorded = Json::parse(file.readAll().toStdString());
    const Json& books = recorded.at("books");
    Json book = books.is_array() ? books.at(0) : books.begin().value();
    book["coverart_jpg"] =
        "https://archive.org/download/cuentos_andersen_1004_librivox/cuentos_andersen_1004.jpg";
    book["coverart_thumbnail"] =
        "https://archive.org/download/cuentos_andersen_1004_librivox/cuentos_andersen_1004_thumb.jpg";
    Json page = Json::object();
    page["books"] = Json::array();
    for (int i = 0; i < 50; ++i) {
        book["id"] = std::to_string(10304 + i);
        page["books"].push_back(book);
    }
    return QByteArray::fromStdString(page.dump());
}

QList<AudiobookPtr> parseAndMap(const HttpResponse& response)
{
    const Json answer = http::parseJsonObject(response);
    QList<AudiobookPtr> books;
    for (const Json& element : answer.at("books"))
        books.append(audiobookFromLibrivoxJson(element));
    return books;
}

QList<AudiobookPtr> renamed(const QList<AudiobookPtr>& page, int round)
{
    QList<AudiobookPtr> books;
    for (const AudiobookPtr& book : page) {
        Audiobook copy = *book;
        copy.id = QStringLiteral("%1-%2").arg(round).arg(book->id);
        books.append(makeAudiobook(std::move(copy)));
    }
    return books;
}

// The longest gap between ticks of a 1 ms timer on this (the UI) thread while `task` runs.
double longestStallMs(QCoro::Task<> task)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    syncWait(std::move(task));
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    HttpResponse response;
    response.status = 200;
    response.body = librivoxPageBody();
    response.contentType = "application/json; charset=utf-8";
    std::printf("LibriVox page: 50 books, %lld KB\n", response.body.size() / 1024);

    QList<AudiobookPtr> page;
    report("parse + map 50 books (UI thread):", measure(50, [&] { page = parseAndMap(response); }));

    auto db = std::make_unique<DatabaseService>(dir.path());
    syncWait(db->getCachedBooks()); // opens the file
    report("cacheBooks of the page (50 rows replaced):",
           measure(50, [&] { syncWait(db->cacheBooks(page)); }));

    // Fill the cache to 10,000 rows of real-sized books.
    for (int round = 0; round < 200; ++round)
        syncWait(db->cacheBooks(renamed(page, round)));
    QList<AudiobookPtr> read;
    const Timing cacheRead = measure(50, [&] { read = syncWait(db->getCachedBooks()); });
    report(qPrintable(QStringLiteral("getCachedBooks, %1 of 10,050 rows:").arg(read.size())), cacheRead);

    {
        // The first operation on an existing file opens and checks it, as at a start after a clean
        // close: no other connection holds the file.
        db.reset();
        QElapsedTimer timer;
        std::vector<double> opens;
        for (int i = 0; i < 5; ++i) {
            DatabaseService reopened(dir.path());
            timer.start();
            syncWait(reopened.isFavorite(QStringLiteral("1")));
            opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%-44s median %7.3f ms   goal < 5 ms: %s\n",
                    "first operation on the file (open + check):", median(opens), verdict(median(opens), 5));
        db = std::make_unique<DatabaseService>(dir.path());
    }

    std::vector<double> stalls;
    std::vector<double> durations;
    for (int run = 0; run < 10; ++run) {
        QList<AudiobookPtr> thousand;
        for (int i = 0; i < 20; ++i)
            thousand += renamed(page, 1000 + run * 20 + i);
        QElapsedTimer timer;
        timer.start();
        stalls.push_back(longestStallMs(db->cacheBooks(thousand)));
        durations.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // For comparison: the same timer with nothing to do for as long as a write takes.
    std::vector<double> idleStalls;
    for (int run = 0; run < 10; ++run)
        idleStalls.push_back(
            longestStallMs(QCoro::sleepFor(std::chrono::milliseconds(qint64(median(durations))))));
    std::printf("%-44s median %7.3f ms\n", "cacheBooks of 1,000 books:", median(durations));
    std::printf("%-44s median %7.3f ms, worst %.3f ms   goal: as when idle\n",
                "  longest UI-thread stall meanwhile:", median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    std::printf("%-44s median %7.3f ms, worst %.3f ms\n",
                "  longest gap of the same timer when idle:", median(idleStalls),
                *std::max_element(idleStalls.begin(), idleStalls.end()));
    return 0;
}
