// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Device scan of a generated tree: 10,000 audio files in 1,000 folders (100 folders of 10 subfolders),
// against `find ROOT -type f` on the same tree, until the books are given and until their rows are
// written: a first scan into an empty database, a rescan with nothing changed, and a rescan after one
// book came or went (one that sorts first, so every other row moves); then the reading of the files'
// tags that follows a scan, the first time and again with nothing changed. Each file is a short silent
// MP3 with an ID3v2 tag (album, artist, title). Prints medians of several warm runs (9, or the number
// given).
#include "services/database_service.h"
#include "services/local_library_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Two silent MPEG-1 Layer III frames behind an ID3v2.3 tag holding the three text frames, in Latin-1.
QByteArray taggedMp3(const QByteArray& album, const QByteArray& artist, const QByteArray& title)
{
    const auto be32 = [](quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    QByteArray frames;
    for (const auto& [id, text] :
         {std::pair("TALB", album), std::pair("TPE1", artist), std::pair("TIT2", title)})
        frames += QByteArray(id) + be32(quint32(text.size() + 1)) + QByteArray(2, '\0') + '\0' + text;
    const quint32 size = quint32(frames.size());
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7F);
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return tag + frames + frame + frame;
}

// A scan's times: until its books are given, until its rows are written, and from then until the tags
// read after it are stored.
struct ScanTimes {
    double scanned;
    double written;
    double tagged;
};

ScanTimes scanThenTags(LocalLibraryService& scanner)
{
    QEventLoop loop;
    bool read = false;
    QElapsedTimer timer;
    const QMetaObject::Connection reading =
        QObject::connect(&scanner, &LocalLibraryService::tagsRead, &loop, [&] {
            read = true;
            loop.quit();
        });
    timer.start();
    syncWait(scanner.scanDevice());
    const double scanned = timer.nsecsElapsed() / 1e6;
    syncWait(scanner.getScannedBooks()); // waits for the rows handed to the database
    const double written = timer.nsecsElapsed() / 1e6;
    timer.restart();
    if (!read)
        loop.exec();
    QObject::disconnect(reading);
    return {scanned, written, timer.nsecsElapsed() / 1e6};
}

// A scanner over its own empty database and covers folder.
struct Library {
    QTemporaryDir dir;
    DatabaseService database{dir.filePath("databases")};
    RecordStore records{database};
    LocalLibraryService scanner;

    Library(const QString& documents, const QString& root)
        : scanner(records, documents, QProcessEnvironment(), {root}, dir.filePath("covers"))
    {
        syncWait(database.getFavorites()); // the file is open before the first scan, as in the app
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString documents = dir.filePath("documents");
    const QString root = dir.filePath("music"); // a user folder: the app's own downloads are not scanned
    int files = 0;
    for (int top = 0; top < 100; ++top) {
        for (int sub = 0; sub < 10; ++sub) {
            const QString folder = QStringLiteral("%1/Autor_%2/Libro-%3").arg(root).arg(top).arg(sub);
            QDir().mkpath(folder);
            for (int track = 0; track < 10; ++track) {
                QFile file(QStringLiteral("%1/cap_%2.mp3").arg(folder).arg(track));
                file.open(QIODevice::WriteOnly);
                file.write(taggedMp3(QStringLiteral("Libro %1-%2").arg(top).arg(sub).toLatin1(),
                                     QStringLiteral("Autor %1").arg(top).toLatin1(),
                                     QStringLiteral("Capítulo %1").arg(track).toLatin1()));
                ++files;
            }
        }
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    // Each figure is taken next to a run of `find` of its own, so that both meet the same load on the
    // machine; the ratio given is the median of those pairs' ratios.
    struct Figure {
        std::vector<double> times;
        std::vector<double> ratios;
    };
    std::vector<double> finds;
    const auto timeFind = [&] {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start("find", {root, "-type", "f"});
        process.waitForFinished(-1);
        const double ms = timer.nsecsElapsed() / 1e6;
        finds.push_back(ms);
        return ms;
    };
    const auto add = [](Figure& figure, double find, double ms) {
        figure.times.push_back(ms);
        figure.ratios.push_back(ms / find);
    };

    Figure listing;
    qsizetype grouped = 0;
    for (int i = 0; i < runs; ++i) {
        const double find = timeFind();
        QElapsedTimer timer;
        timer.start();
        grouped = syncWait(LocalLibraryService::groupAudioFiles(root)).size();
        add(listing, find, timer.nsecsElapsed() / 1e6);
    }

    // Each scan is timed on its own, after the tags of the one before it have been read.
    Figure firstScans;
    Figure firstWrites;
    std::vector<double> firstTags;
    std::unique_ptr<Library> library;
    for (int i = 0; i < runs; ++i) {
        library = std::make_unique<Library>(documents, root);
        const double find = timeFind();
        const ScanTimes times = scanThenTags(library->scanner);
        add(firstScans, find, times.scanned);
        add(firstWrites, find, times.written);
        firstTags.push_back(times.tagged);
    }
    Figure rescans;
    std::vector<double> rereads;
    for (int i = 0; i < runs; ++i) {
        const double find = timeFind();
        const ScanTimes times = scanThenTags(library->scanner);
        add(rescans, find, times.scanned);
        rereads.push_back(times.tagged);
    }
    const qsizetype books = syncWait(library->scanner.getScannedBooks()).size();
    // A book that sorts before every other comes and goes.
    Figure changedScans;
    Figure changedWrites;
    const QString added = root + "/0 Antes/Libro";
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            QDir().mkpath(added);
            QFile file(added + "/1.mp3");
            file.open(QIODevice::WriteOnly);
            file.write(taggedMp3("Antes", "Autor", "Uno"));
        } else {
            QDir(root + "/0 Antes").removeRecursively();
        }
        const double find = timeFind();
        const ScanTimes times = scanThenTags(library->scanner);
        add(changedScans, find, times.scanned);
        add(changedWrites, find, times.written);
    }

    const auto line = [&](const char* what, const Figure& figure) {
        std::printf("%-56s %8.2f ms  (%.2fx find)\n", what, median(figure.times), median(figure.ratios));
    };
    std::printf("tree: %d files in %lld folders, %lld books; medians of %d runs\n", files,
                static_cast<long long>(grouped), static_cast<long long>(books), runs);
    std::printf("%-56s %8.2f ms\n", "find ROOT -type f", median(finds));
    line("listing and grouping (groupAudioFiles)", listing);
    line("first scanDevice (empty database)", firstScans);
    line("  the same, until its rows are written", firstWrites);
    line("rescan, nothing changed", rescans);
    line("rescan, one book came or went (every other row moves)", changedScans);
    line("  the same, until its rows are written", changedWrites);
    std::printf("%-56s %8.2f ms\n", "tags after the first scan (every file read)", median(firstTags));
    std::printf("%-56s %8.2f ms\n", "tags after a rescan (nothing changed)", median(rereads));
    return 0;
}
