// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The cover folders under one size limit: real files in a temporary cache folder, their sizes made
// with sparse files and their ages set by hand, and covers fetched from a loopback server.
#include "app/cover_network_factory.h"
#include "records/failure.h"
#include "services/cover_cache.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// A file of `size` bytes that holds no disk space, last written `age` seconds before a fixed moment.
void makeFile(const QString& path, qint64 size, int age)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QVERIFY(file.resize(size));
    const QDateTime written = QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc()).addSecs(-age);
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
}

// Every file below `root`, relative to it, sorted.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

qint64 bytesBelow(const QString& root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += it.nextFileInfo().size();
    return total;
}

// Fetches `url` through `manager` and waits until the reply is gone, when its cache entry is written.
QByteArray fetch(QNetworkAccessManager& manager, const QUrl& url)
{
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    QSignalSpy gone(reply, &QObject::destroyed);
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&body, reply] {
        body = reply->readAll();
        reply->deleteLater();
    });
    return gone.wait(30000) ? body : QByteArray("not finished");
}

QString shownName(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

const QString currentCover = QStringLiteral("https://example.org/portada.jpg");

} // namespace

class CoverCacheTest : public QObject {
    Q_OBJECT

private slots:
    // One limit over the three folders, 1000 bytes here: past it the oldest files go, whichever folder
    // holds them, down to 900; files in use and files that are not covers stay.
    void prunesTheOldestFilesNotInUse_data()
    {
        QTest::addColumn<QStringList>("files"); // path:size, oldest first
        QTest::addColumn<QStringList>("inUse"); // device covers the device books use; "?" unknown
        QTest::addColumn<QStringList>("removed");

        const QString shown = QStringLiteral("images/shown/") + shownName(currentCover);
        QTest::newRow("under the limit") << QStringList{"images/data8/a/1.d:400", "device-covers/x.jpg:600"}
                                         << QStringList() << QStringList();
        QTest::newRow("oldest first across folders")
            << QStringList{"device-covers/old.jpg:100", "images/shown/0af3:200", "images/data8/a/2.d:400",
                           "images/data8/b/3.d:400"}
            << QStringList() << QStringList{"device-covers/old.jpg", "images/shown/0af3"};
        QTest::newRow("the current cover and the device books' pictures stay")
            << QStringList{shown + ":300", "device-covers/used.png:300", "device-covers/gone.png:300",
                           "images/data8/a/4.d:300"}
            << QStringList{"used.png"} << QStringList{"device-covers/gone.png"};
        QTest::newRow("device pictures unknown: every one stays")
            << QStringList{"device-covers/a.png:400", "device-covers/b.png:400", "images/data8/c/5.d:400"}
            << QStringList{"?"} << QStringList{"images/data8/c/5.d"};
        QTest::newRow("files in use past the limit: only the rest go")
            << QStringList{"images/data8/a/6.d:100", "device-covers/used.png:1200", shown + ":200"}
            << QStringList{"used.png"} << QStringList{"images/data8/a/6.d"};
        QTest::newRow("entries being written and other files neither count nor go")
            << QStringList{"images/prepared/7.d:5000", "images/notes.txt:5000", "images/data8/a/8.d:600",
                           "images/data8/a/9.d:450"}
            << QStringList() << QStringList{"images/data8/a/8.d"};
    }

    void prunesTheOldestFilesNotInUse()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, inUse);
        QFETCH(QStringList, removed);
        QTemporaryDir cacheDir;
        QStringList expected;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QStringList parts = files[i].split(':');
            makeFile(cacheDir.filePath(parts[0]), parts[1].toLongLong(), int(files.size() - i) * 60);
            if (!removed.contains(parts[0]))
                expected.append(parts[0]);
        }
        expected.sort();
        CoverCache covers(cacheDir.path(), 1000, [inUse]() -> QCoro::Task<QSet<QString>> {
            if (inUse == QStringList{"?"})
                throw Failure::of(Failure::Kind::Database, QStringLiteral("no database"));
            co_return QSet<QString>(inUse.begin(), inUse.end());
        });
        covers.setCurrentCover(currentCover);
        QSignalSpy pruned(&covers, &CoverCache::pruned);
        syncWait(covers.prune());
        QCOMPARE(filesBelow(cacheDir.path()), expected);
        QCOMPARE(pruned.size(), 1);
    }

    // The covers the screens fetch count against the same limit as the other folders: once what they
    // write takes the whole past it, the oldest files go without anyone asking.
    void fetchedCoversPushOutTheOldestFiles()
    {
        TestHttpServer server;
        for (const char* name : {"/uno.jpg", "/dos.jpg"}) {
            TestResponse image;
            image.body = QByteArray(300, 'x');
            image.headers = {{"Content-Type", "image/jpeg"}};
            server.route(name, image);
        }
        QTemporaryDir cacheDir;
        CoverCache covers(cacheDir.path(), 2000);
        makeFile(QDir(covers.deviceCoversDir()).filePath("old.png"), 1200, 600);
        makeFile(QDir(covers.fetchedDir()).filePath("shown/0b1c"), 300, 300);
        // What the folders held when the app started.
        syncWait(covers.prune());
        QCOMPARE(filesBelow(cacheDir.path()).size(), 2);

        CoverNetworkFactory factory(covers);
        QObject parent;
        QNetworkAccessManager* manager = factory.create(&parent);
        QSignalSpy pruned(&covers, &CoverCache::pruned);
        for (const char* name : {"/uno.jpg", "/dos.jpg"})
            QCOMPARE(fetch(*manager, server.baseUrl().resolved(QUrl(QString::fromLatin1(name)))),
                     QByteArray(300, 'x'));
        QTRY_VERIFY_WITH_TIMEOUT(!pruned.isEmpty(), 30000);
        QVERIFY(!QFile::exists(QDir(covers.deviceCoversDir()).filePath("old.png")));
        QVERIFY(QFile::exists(QDir(covers.fetchedDir()).filePath("shown/0b1c")));
        QVERIFY2(bytesBelow(cacheDir.path()) <= 1800, qPrintable(filesBelow(cacheDir.path()).join(' ')));
        QCOMPARE(pruned.last().first().toLongLong(), bytesBelow(cacheDir.path()));
        // The fetched covers are still served from the disk.
        QCOMPARE(fetch(*manager, server.baseUrl().resolved(QUrl("/dos.jpg"))), QByteArray(300, 'x'));
        QCOMPARE(server.requestsTo("/dos.jpg").size(), 1);
    }
};

QTEST_GUILESS_MAIN(CoverCacheTest)
#include "test_cover_cache.moc"
