// Device scan of a generated tree: 10,000 audio files in 1,000 folders (100 folders of 10 subfolders),
// against `find ROOT -type f` on the same tree. Prints medians of several warm runs.
#include "services/database_service.h"
#include "services/local_library_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
                ++files;
            }
        }
    }

    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    LocalLibraryService scanner(records, documents, QProcessEnvironment(), {root});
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
    qsizetype books = 0;
    const double scan = medianMs(runs, [&] { books = syncWait(scanner.scanDevice()).size(); });

    std::printf("tree: %d files in %lld folders\n", files, static_cast<long long>(grouped));
    std::printf("find ROOT -type f:                     %8.2f ms\n", find);
    std::printf("listing and grouping (groupAudioFiles): %8.2f ms  (%.2fx find)\n", listing, listing / find);
    std::printf("whole scanDevice (records + stored rows): %8.2f ms  (%.2fx find), %lld books\n", scan,
                scan / find, static_cast<long long>(books));
    return 0;
}
