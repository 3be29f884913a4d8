// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The silence between two chapters: a book of 64 kbit/s MP3 chapters made with ffmpeg from a steady
// 441 Hz tone (a whole number of cycles, no silence at either end) played to its end, from local files
// and from a loopback HTTP server, two ways: through the playback service, which prepares the next
// chapter while one plays, and the way it was done before, loading each chapter when the one before
// has ended.
//
// Two figures for each: the silence written at the joins by libmpv's "pcm" output (raw samples, as
// fast as it decodes), counted as runs of near-zero samples, and how much longer than the audio the
// output is; and, through the "null" output, which keeps real time, how much longer the whole book
// took than one file holding all of its chapters' audio, per join.
//
// Usage: bench_joins [files] [seconds per file]
#include "generated_audio.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/inner_chapters.h"
#include "services/mpv_audio_engine.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int sampleRate = 44100;
// Quieter than this (1 % of full scale) counts as silence; the tone reaches it only for a sample or
// two around each zero crossing.
constexpr int silenceLevel = 328;

// Raw output: 16-bit mono at the files' own rate, appended across re-openings of the output.
QMap<QString, QString> pcmOptions(const QString& file)
{
    return {{"ao-pcm-file", file},   {"ao-pcm-waveheader", "no"}, {"ao-pcm-append", "yes"},
            {"audio-format", "s16"}, {"audio-channels", "mono"},  {"audio-samplerate", "44100"}};
}

struct Silence {
    int runs = 0; // runs of 2 ms or more
    double longestMs = 0;
    double addedMs = 0; // output length beyond the audio's own
};

Silence measure(const QString& pcmFile, qint64 expectedSamples)
{
    QFile file(pcmFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(Failure::Kind::FileSystem, QStringLiteral("no output"), pcmFile);
    const QByteArray raw = file.readAll();
    const qsizetype samples = raw.size() / 2;
    Silence silence;
    qsizetype run = 0;
    auto close = [&] {
        const double ms = 1000.0 * double(run) / sampleRate;
        if (ms >= 2.0)
            ++silence.runs;
        silence.longestMs = std::max(silence.longestMs, ms);
        run = 0;
    };
    for (qsizetype i = 0; i < samples; ++i) {
        if (std::abs(qFromLittleEndian<qint16>(raw.constData() + 2 * i)) < silenceLevel)
            ++run;
        else
            close();
    }
    // A run still open is silence after the book's last sample, not at a join: it is left out.
    silence.addedMs = 1000.0 * double(samples - expectedSamples) / sampleRate;
    return silence;
}

// A chapter streamed from `address`, or, with `path`, played from that file as the device scan
// records one.
Chapter chapterFor(int index, const QString& address, std::optional<QString> path = std::nullopt)
{
    Chapter chapter;
    chapter.id = QString::number(index);
    chapter.title = QStringLiteral("Capítulo %1").arg(index + 1);
    chapter.audioUrl = address;
    chapter.localPath = std::move(path);
    return chapter;
}

// An MP3 of `wav`, as LibriVox chapters are.
QString mp3Of(const QString& wav)
{
    const QString mp3 = QString(wav).replace(QLatin1String(".wav"), QLatin1String(".mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-i", wav, "-codec:a", "libmp3lame", "-b:a", "64k", mp3});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        throw Failure(Failure::Kind::FileSystem, QStringLiteral("ffmpeg could not make the MP3"), wav);
    return mp3;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Failure(Failure::Kind::FileSystem, QStringLiteral("cannot write"), path);
}

AudiobookPtr book()
{
    Audiobook book;
    book.id = QStringLiteral("bench");
    book.title = QStringLiteral("Tonos");
    return makeAudiobook(book);
}

// Seconds of audio in the whole book, set by main.
double bookSeconds = 18.0;

// How long any wait for the book's end may take: generous, for a machine whose cores are all busy.
std::chrono::milliseconds bookLimit()
{
    return std::max(std::chrono::milliseconds(std::chrono::seconds(60)),
                    std::chrono::milliseconds(qint64(10'000 * bookSeconds)));
}

// Plays the whole book through the playback service; the time from the start of playback to the
// book's end.
double throughService(const ChapterList& chapters, const QString& output,
                      const QMap<QString, QString>& options)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath("preferences.ini"));
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    AudioPlayerService service(std::make_unique<MpvAudioEngine>(output, options), preferences, records);
    syncWait(service.loadBook(book(), chapters, 0));
    QElapsedTimer clock;
    auto finished = qCoro(&service, &AudioPlayerService::bookFinished);
    syncWait(service.play());
    clock.start();
    syncWait(std::move(finished), bookLimit());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    service.dispose();
    return ms;
}

// Plays the chapters one after the other on the engine, each loaded when the one before has ended.
double oneAtATime(const ChapterList& chapters, const QString& output, const QMap<QString, QString>& options)
{
    MpvAudioEngine engine(output, options);
    QElapsedTimer clock;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        // Awaited from before the load: once playing, the engine starts each new source at once, and
        // the "pcm" output can decode a short chapter to its end before the load is seen to finish.
        auto completed = qCoro(&engine, &AudioEngine::completed);
        syncWait(engine.setSource(playback::sourceAddress(InnerChapters::sourceOf(chapters[i]))));
        syncWait(engine.play());
        if (i == 0)
            clock.start();
        syncWait(std::move(completed), bookLimit());
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    engine.release();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it is measured
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
    const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;
    bookSeconds = seconds * count;

    QTemporaryDir dir;
    TestHttpServer server;
    // A whole number of cycles: every file starts and ends on a zero crossing, as one long tone.
    const qint64 fileSamples = qint64(seconds * sampleRate);
    ChapterList local;
    ChapterList streamed;
    ChapterList whole; // one file of all the chapters' audio, for the real-time reference
    try {
        const QString wav = dir.filePath(QStringLiteral("tone.wav"));
        writeAll(wav, wavTone(seconds, sampleRate, 441.0, 16384));
        const QByteArray mp3 = readAll(mp3Of(wav));
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.mp3").arg(i));
            writeAll(path, mp3);
            local << chapterFor(i, QUrl::fromLocalFile(path).toString(), path);
            const QByteArray route = "/" + QByteArray::number(i) + ".mp3";
            TestResponse response;
            response.body = mp3;
            response.headers = {{"Content-Type", "audio/mpeg"}};
            server.route(route, response);
            streamed << chapterFor(i, server.baseUrl().resolved(QUrl(QString::fromLatin1(route))).toString());
        }
        const QString all = dir.filePath(QStringLiteral("all.wav"));
        writeAll(all, wavTone(seconds * count, sampleRate, 441.0, 16384));
        const QString wholeFile = mp3Of(all);
        whole << chapterFor(0, QUrl::fromLocalFile(wholeFile).toString(), wholeFile);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(failure.message()), qPrintable(failure.detail()));
        return 1;
    }
    double referenceMs = 0;
    try {
        referenceMs = throughService(whole, QStringLiteral("null"), {});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the whole book as one file did not play: %s\n", error.what());
        return 1;
    }

    std::printf(
        "%d MP3 chapters of %.1f s, %d joins; the whole book as one file took %.1f ms in real time\n\n",
        count, seconds, count - 1, referenceMs);
    std::printf("%-34s %10s %12s %12s %16s  %s\n", "way", "runs>=2ms", "longest ms", "added ms",
                "real time/join", "goal");
    // The goal is the service's, which prepares the next chapter; one at a time is the way before.
    const struct {
        const char* name;
        const ChapterList* chapters;
        bool service;
        double goalMs;
    } ways[] = {
        {"local files, service (prepared)", &local, true, 200},
        {"local files, one at a time", &local, false, 0},
        {"loopback HTTP, service (prepared)", &streamed, true, 1000},
        {"loopback HTTP, one at a time", &streamed, false, 0},
    };
    const qint64 expected = fileSamples * count;
    for (const auto& way : ways) {
        try {
            const QString pcm = dir.filePath(QStringLiteral("out.raw"));
            QFile::remove(pcm);
            if (way.service)
                throughService(*way.chapters, QStringLiteral("pcm"), pcmOptions(pcm));
            else
                oneAtATime(*way.chapters, QStringLiteral("pcm"), pcmOptions(pcm));
            const Silence silence = measure(pcm, expected);
            const double realMs = way.service ? throughService(*way.chapters, QStringLiteral("null"), {})
                                              : oneAtATime(*way.chapters, QStringLiteral("null"), {});
            const double perJoin = (realMs - referenceMs) / (count - 1);
            std::printf("%-34s %10d %12.1f %12.1f %16.1f  ", way.name, silence.runs, silence.longestMs,
                        silence.addedMs, perJoin);
            if (way.goalMs > 0)
                std::printf("< %.0f ms a join, no silence: %s\n", way.goalMs,
                            perJoin < way.goalMs && silence.runs == 0 ? "met" : "MISSED");
            else
                std::printf("-\n");
        } catch (const Failure& failure) {
            std::printf("%-34s failed: %s\n", way.name, qPrintable(failure.detail()));
        } catch (const std::exception& error) { // a wait that ran out
            std::printf("%-34s failed: %s\n", way.name, error.what());
        }
    }
    return 0;
}
