// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Download of a 200 MB body from a loopback server (python3 -m http.server): the download service's
// throughput against `curl -o` from the same server, and how much the process's peak memory grows
// during the transfer (Linux: VmHWM after clearing it through /proc/self/clear_refs).
#include "records/audiobook.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 statusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool resetPeak()
{
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 size = 200LL * 1024 * 1024;
    QTemporaryDir dir;
    const QString served = dir.filePath("served");
    QDir().mkpath(served);
    {
        QFile body(served + "/book.mp3");
        body.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, 'a');
        for (int i = 0; i < 200; ++i) {
            block[0] = char(i);
            body.write(block);
        }
    }

    const quint16 port = freePort();
    QProcess server;
    server.setWorkingDirectory(served);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100))
            break;
        QThread::msleep(50);
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/book.mp3").arg(port);

    const int runs = 3;
    std::vector<double> curlTimes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess::execute("curl", {"-s", "-o", dir.filePath("curl.mp3"), url});
        curlTimes.push_back(timer.nsecsElapsed() / 1e9);
    }

    QNetworkAccessManager network;
    DatabaseService database(dir.filePath("databases"));
    RecordStore records(database);
    DownloadService service(records, network, dir.filePath("documents"));
    Audiobook record;
    record.id = "bench";
    record.title = "Bench";
    const AudiobookPtr book = makeAudiobook(record);

    std::vector<double> ourTimes;
    qint64 peakGrowthKb = -1;
    for (int i = 0; i < runs; ++i) {
        Chapter chapter;
        chapter.id = QString::number(i);
        chapter.title = chapter.id;
        chapter.audioUrl = url;
        const qint64 before = statusKb("VmRSS:");
        const bool peakReset = resetPeak();
        QElapsedTimer timer;
        timer.start();
        syncWait(service.downloadChapter(book, chapter), std::chrono::minutes(5));
        ourTimes.push_back(timer.nsecsElapsed() / 1e9);
        if (peakReset)
            peakGrowthKb = std::max(peakGrowthKb, statusKb("VmHWM:") - before);
        const QString written = dir.filePath("documents/downloads/bench/" + chapter.id + ".mp3");
        if (QFileInfo(written).size() != size) {
            std::printf("wrong size written: %lld\n", static_cast<long long>(QFileInfo(written).size()));
            return 1;
        }
        QFile::remove(written);
    }
    server.terminate();
    server.waitForFinished();

    std::sort(curlTimes.begin(), curlTimes.end());
    std::sort(ourTimes.begin(), ourTimes.end());
    const double mb = size / (1024.0 * 1024.0);
    const double curlRate = mb / curlTimes[runs / 2];
    const double ourRate = mb / ourTimes[runs / 2];
    std::printf("curl -o:          %7.1f MB/s (median of %d)\n", curlRate, runs);
    std::printf("DownloadService:  %7.1f MB/s (median of %d), %.2f of curl\n", ourRate, runs,
                ourRate / curlRate);
    std::printf("peak memory growth during a transfer: %lld KB\n", static_cast<long long>(peakGrowthKb));
    return 0;
}
