// Device scan of a generated tree: 10,000 audio files in 1,000 folders (100 folders of 10 subfolders),
// against `find ROOT -type f` on the same tree; then the reading of the files' tags that follows each
// scan, the first time and again with nothing changed. Each file is a short silent MP3 with an ID3v2
// tag (album, artist, title). Prints medians of several warm runs.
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
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double medianMs(int runs, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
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

// Runs a scan; gives its own time and the time until the books stored with their tags follow it.
std::pair<double, double> scanThenTags(LocalLibraryService& scanner)
{
    QEventLoop loop;
    int stored = 0;
    QElapsedTimer timer;
    double scanned = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&scanner, &LocalLibraryService::scannedBooksChanged, &loop, [&] {
            if (++stored == 2)
                loop.quit();
        });
    timer.start();
    syncWait(scanner.scanDevice());
    scanned = timer.nsecsElapsed() / 1e6;
    timer.restart();
    if (stored < 2)
        loop.exec();
    QObject::disconnect(counting);
    return {scanned, timer.nsecsElapsed() / 1e6};
}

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

    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    LocalLibraryService scanner(records, documents, QProcessEnvironment(), {root}, dir.filePath("covers"));
    const int runs = 9;

    const double find = medianMs(runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start("find", {root, "-type", "f"});
        process.waitForFinished(-1);
    });
    qsizetype grouped = 0;
    const double listing = medianMs(runs, [&] {
        const auto groups = syncWait(LocalLibraryService::groupAudioFiles(root));
        grouped = groups.size();
    });
    // Each scan is timed on its own, after the tags of the one before it have been read.
    std::vector<double> scans;
    std::vector<double> rereads;
    double firstTags = 0;
    qsizetype books = 0;
    for (int i = 0; i < runs; ++i) {
        const auto [scanned, tagged] = scanThenTags(scanner);
        scans.push_back(scanned);
        if (i == 0)
            firstTags = tagged;
        else
            rereads.push_back(tagged);
    }
    books = syncWait(scanner.getScannedBooks()).size();
    const double scan = median(scans);

    std::printf("tree: %d files in %lld folders\n", files, static_cast<long long>(grouped));
    std::printf("find ROOT -type f:                     %8.2f ms\n", find);
    std::printf("listing and grouping (groupAudioFiles): %8.2f ms  (%.2fx find)\n", listing, listing / find);
    std::printf("whole scanDevice (records + stored rows): %8.2f ms  (%.2fx find), %lld books\n", scan,
                scan / find, static_cast<long long>(books));
    std::printf("tags after the first scan (every file read): %8.2f ms, once\n", firstTags);
    std::printf("tags after a rescan (nothing changed):       %8.2f ms\n", median(rereads));
    return 0;
}
