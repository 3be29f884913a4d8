// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// CPU cost of loading and playing an audiobook chapter: a 64 kbit/s MP3 of 30 seconds (generated here with
// ffmpeg) played to its end without a sound device, three ways:
//   service  the playback service on the libmpv engine, saving progress every 5 s, with a listener
//            that reads the position on every update (as the seek bar does);
//   engine   the libmpv engine alone, and again with its loudness leveller on;
//   mpv      the mpv player itself: mpv --no-video --ao=null <file>.
// The figures cover loading the file and playing it to its end (for mpv: its whole run, start-up
// included), not creating the engine.
// Then the app itself, its window shown on an X server of this program's own (Xvfb), given a
// 20-minute chapter on its command line (which plays it at once): its CPU over a stretch of the
// playing, next to mpv's over the same stretch of its own, and, once paused through its media
// controls on a session bus of this program's own, how often each of its threads wakes in 10 s.
// Build with -DQUILLORA_BUILD_BENCH=ON, then run build/bench/bench_playback [seconds] [runs]. Linux
// only (getrusage, /proc).
#include "private_bus.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/mpv_audio_engine.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "x_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double cpu = 0;
    double wall = 0;
    long positionUpdates = 0;
    long saves = 0;
    // Bytes the process handed to write() while playing (the database's log and its checkpoints).
    long long bytesWritten = 0;
    long pausedPositionUpdates = 0;
};

// The bytes this process has written so far ("wchar" of /proc/self/io); 0 where there is no such file.
long long bytesWrittenSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// Runs the event loop until `done` is set, or for `limitMs`.
void runUntil(const bool& done, int limitMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start(100);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

Figures playWithService(const QString& file, const QString& preferencesPath, int seconds)
{
    Preferences preferences(preferencesPath);
    DatabaseService database(QFileInfo(preferencesPath).absolutePath() + QStringLiteral("/databases"));
    RecordStore records(database);
    AudioPlayerService service(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences,
                               records);
    Figures figures;
    qint64 lastShown = 0;
    QObject::connect(&service, &AudioPlayerService::positionChanged, [&] {
        lastShown = service.positionMs();
        ++figures.positionUpdates;
    });
    // Each save is one write queued to the database.
    QObject::connect(&service, &AudioPlayerService::progressSaved, [&] { ++figures.saves; });
    Audiobook record;
    record.id = QStringLiteral("bench");
    record.title = QStringLiteral("Banco de pruebas");
    Chapter chapter;
    chapter.id = QStringLiteral("1");
    chapter.title = QStringLiteral("Capítulo 1");
    chapter.audioUrl = QUrl::fromLocalFile(file).toString();
    chapter.localPath = file;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    syncWait(service.loadBook(makeAudiobook(record), {chapter}, 0));

    bool ended = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ended = service.durationMs() > 0 && service.positionMs() >= service.durationMs() - 50;
    });
    watch.start(250);
    const long long writtenBefore = bytesWrittenSoFar();
    syncWait(service.play());
    runUntil(ended, (seconds + 10) * 1000);
    figures.wall = double(clock.elapsed()) / 1000;
    figures.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    figures.bytesWritten = bytesWrittenSoFar() - writtenBefore;
    // Paused (the end of the book pauses), nothing may announce a position.
    watch.stop();
    // The end itself is announced just after the pause: the count starts a second later.
    QTest::qWaitFor([&] { return !service.playing(); }, 10000);
    QTest::qWait(1000);
    const long updatesAtEnd = figures.positionUpdates;
    bool never = false;
    runUntil(never, 5000);
    figures.pausedPositionUpdates = figures.positionUpdates - updatesAtEnd;
    figures.positionUpdates = updatesAtEnd;
    service.dispose();
    Q_UNUSED(lastShown);
    return figures;
}

Figures playWithEngine(const QString& file, int seconds, bool level = false)
{
    MpvAudioEngine engine(QStringLiteral("null"));
    engine.setLevelVolume(level);
    Figures figures;
    bool ended = false;
    QObject::connect(&engine, &AudioEngine::completed, [&] { ended = true; });
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    syncWait(engine.setSource(QUrl::fromLocalFile(file)));
    syncWait(engine.play());
    runUntil(ended, (seconds + 10) * 1000);
    figures.wall = double(clock.elapsed()) / 1000;
    figures.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    engine.release();
    return figures;
}

Figures playWithMpv(const QString& file)
{
    QProcess mpv;
    mpv.setStandardOutputFile(QProcess::nullDevice());
    mpv.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-video"), QStringLiteral("--ao=null"), file});
    mpv.waitForFinished(-1);
    Figures figures;
    figures.wall = double(clock.elapsed()) / 1000;
    figures.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return figures;
}

// The app's process against mpv's over the same stretch of playing: from 1 s after each began (for the
// app, after it loaded libmpv) for `span` seconds; then the app paused (through its media controls,
// as a desktop pauses it).
struct WindowFigures {
    double span = 26;
    double appCpuMs = -1;
    QMap<QString, double> appThreadsMs;
    double mpvCpuMs = -1;
    double pausedSeconds = 10;
    double pausedCpuMs = 0;
    QMap<QString, long> pausedWakeUps;
};

bool hasLibmpv(qint64 pid)
{
    const QStringList libraries = proc::sharedLibraries(pid);
    return std::any_of(libraries.begin(), libraries.end(),
                       [](const QString& path) { return path.contains(QLatin1String("libmpv")); });
}

WindowFigures playInWindow(const XDisplay& display, PrivateBus& bus, const QString& file)
{
    WindowFigures figures;
    QTemporaryDir data;
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
    environment.insert(QStringLiteral("QUILLORA_DATA_DIR"), data.path());
    environment.insert(QStringLiteral("QUILLORA_AUDIO_OUTPUT"), QStringLiteral("null"));
    // Nothing reachable: the catalogue screens fail at once and stay quiet.
    environment.insert(QStringLiteral("QUILLORA_LIBRIVOX_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("QUILLORA_ARCHIVE_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    MapWatch watch(display.name());
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    app.start(QStringLiteral(QUILLORA_APP_PATH), {file});
    const qint64 pid = app.processId();
    if (!app.waitForStarted(60000) || !watch.waitForMap(60000) ||
        !QTest::qWaitFor([&] { return hasLibmpv(pid); }, 60000)) {
        proc::stop(app);
        return figures;
    }
    QTest::qWait(1000);
    const QMap<qint64, double> before = proc::taskRunTimesMs(pid);
    QTest::qWait(int(figures.span * 1000));
    figures.appThreadsMs = proc::runTimesSinceMs(pid, before);
    figures.appCpuMs = 0;
    for (const double ran : std::as_const(figures.appThreadsMs))
        figures.appCpuMs += ran;

    QDBusConnection client = bus.connect(QStringLiteral("bench"));
    const QDBusMessage paused = callAndWait(
        client, QStringLiteral("org.mpris.MediaPlayer2.quillora"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Pause"));
    if (paused.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "the app did not pause: %s\n", qPrintable(paused.errorMessage()));
        proc::stop(app);
        figures.appCpuMs = -1;
        return figures;
    }
    QTest::qWait(1000);
    const QMap<QString, long> wokeBefore = proc::wakeUps(pid);
    const QMap<qint64, double> pausedBefore = proc::taskRunTimesMs(pid);
    QTest::qWait(int(figures.pausedSeconds * 1000));
    for (const double ran : proc::runTimesSinceMs(pid, pausedBefore))
        figures.pausedCpuMs += ran;
    const QMap<QString, long> wokeAfter = proc::wakeUps(pid);
    for (auto it = wokeAfter.begin(); it != wokeAfter.end(); ++it)
        figures.pausedWakeUps[it.key()] = it.value() - wokeBefore.value(it.key());
    proc::stop(app);

    QProcess mpv;
    mpv.setStandardOutputFile(QProcess::nullDevice());
    mpv.setStandardErrorFile(QProcess::nullDevice());
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-video"), QStringLiteral("--ao=null"), file});
    if (!mpv.waitForStarted(60000))
        return figures;
    QTest::qWait(1000);
    const QMap<qint64, double> mpvBefore = proc::taskRunTimesMs(mpv.processId());
    QTest::qWait(int(figures.span * 1000));
    figures.mpvCpuMs = 0;
    for (const double ran : proc::runTimesSinceMs(mpv.processId(), mpvBefore))
        figures.mpvCpuMs += ran;
    proc::stop(mpv);
    return figures;
}

void print(const WindowFigures& figures)
{
    std::printf("window   cpu %6.1f ms over %.0f s of playing, mpv %6.1f ms over the same (%.2fx)\n",
                figures.appCpuMs, figures.span, figures.mpvCpuMs, figures.appCpuMs / figures.mpvCpuMs);
    QStringList busiest;
    for (auto it = figures.appThreadsMs.begin(); it != figures.appThreadsMs.end(); ++it)
        if (it.value() >= 0.05 * figures.appCpuMs)
            busiest << QStringLiteral("%1 %2").arg(it.key()).arg(it.value(), 0, 'f', 1);
    std::printf("         by thread, those over 5 %%: %s\n", qPrintable(busiest.join(QStringLiteral(", "))));
    long total = 0;
    QStringList threads;
    for (auto it = figures.pausedWakeUps.begin(); it != figures.pausedWakeUps.end(); ++it) {
        total += it.value();
        if (it.value() > 0)
            threads << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    }
    std::printf("         paused, %.0f s: cpu %.1f ms, %ld wake-ups (%s)\n", figures.pausedSeconds,
                figures.pausedCpuMs, total, qPrintable(threads.join(QStringLiteral(", "))));
}

void print(const char* name, const Figures& figures, int seconds)
{
    std::printf("%-8s cpu %6.3f s  (%5.2f %% of one core)  wall %6.2f s", name, figures.cpu,
                100.0 * figures.cpu / seconds, figures.wall);
    if (figures.positionUpdates)
        std::printf("  position updates %ld (%.1f/s)  saves %ld  written %.1f KB (%.1f KB/min)  "
                    "position updates in 5 s paused %ld",
                    figures.positionUpdates, double(figures.positionUpdates) / figures.wall, figures.saves,
                    double(figures.bytesWritten) / 1024,
                    double(figures.bytesWritten) / 1024 / figures.wall * 60, figures.pausedPositionUpdates);
    std::printf("\n");
}

// A 64 kbit/s MP3 of `seconds` of a tone under pink noise, made with ffmpeg.
bool makeMp3(const QString& file, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  QStringLiteral("sine=frequency=220:duration=%1,volume=0.5").arg(seconds),
                  "-f",
                  "lavfi",
                  "-i",
                  QStringLiteral("anoisesrc=color=pink:amplitude=0.05:duration=%1").arg(seconds),
                  "-filter_complex",
                  "amix=inputs=2",
                  "-ar",
                  "44100",
                  "-ac",
                  "1",
                  "-codec:a",
                  "libmp3lame",
                  "-b:a",
                  "64k",
                  file});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 1;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("capitulo.mp3"));
    // The window is measured on a chapter of a usual length (20 minutes), on which the seek bar
    // moves a pixel every second or so, not at every position update as on a 30-second one.
    const QString chapter = dir.filePath(QStringLiteral("capitulo-largo.mp3"));
    if (!makeMp3(file, seconds) || !makeMp3(chapter, 20 * 60)) {
        std::fprintf(stderr, "ffmpeg could not make the MP3\n");
        return 1;
    }
    XDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    std::printf("%d s of 64 kbit/s MP3, %d run(s) each\n", seconds, runs);
    QList<double> serviceRatios, windowRatios, levelRatios;
    long pausedUpdates = 0;
    for (int run = 0; run < runs; ++run) {
        const Figures service =
            playWithService(file, dir.filePath(QStringLiteral("preferences.ini")), seconds);
        print("service", service, seconds);
        const Figures engine = playWithEngine(file, seconds);
        print("engine", engine, seconds);
        const Figures levelled = playWithEngine(file, seconds, true);
        print("engine, levelled", levelled, seconds);
        const Figures mpv = playWithMpv(file);
        print("mpv", mpv, seconds);
        levelRatios << (levelled.cpu - engine.cpu) / mpv.cpu;
        const WindowFigures window = playInWindow(display, bus, chapter);
        if (window.appCpuMs < 0 || window.mpvCpuMs <= 0) {
            std::fprintf(stderr, "the app's window or mpv did not play\n");
            return 1;
        }
        print(window);
        serviceRatios << service.cpu / mpv.cpu;
        windowRatios << window.appCpuMs / window.mpvCpuMs;
        pausedUpdates += service.pausedPositionUpdates;
    }
    std::sort(levelRatios.begin(), levelRatios.end());
    const double level = levelRatios.at(levelRatios.size() / 2);
    std::printf("median: levelling adds %.3fx mpv's CPU to the engine's (goal <= 0.1x: %s)\n", level,
                level <= 0.1 ? "met" : "MISSED");
    std::sort(serviceRatios.begin(), serviceRatios.end());
    std::sort(windowRatios.begin(), windowRatios.end());
    const double service = serviceRatios.at(serviceRatios.size() / 2);
    const double window = windowRatios.at(windowRatios.size() / 2);
    std::printf(
        "medians: service %.2fx mpv (goal <= 1.2x: %s); app with its window %.2fx mpv (goal <= 0.75x: "
        "%s); position updates while paused %ld (goal 0: %s)\n",
        service, service <= 1.2 ? "met" : "MISSED", window, window <= 0.75 ? "met" : "MISSED", pausedUpdates,
        pausedUpdates == 0 ? "met" : "MISSED");
    return 0;
}
