// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/cover_cache.h"

#include "services/background.h"
#include "services/logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkDiskCache>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

// Keeps cover pictures on disk within a size limit and hands out local copies of fetched ones. A
// cover found in the network cache is copied to a file named after its address, and the bytes
// written add to a running estimate. Once that passes the limit, a prune is queued to the object's
// own thread; it measures and deletes on background threads, oldest first. The current cover's
// path is shared with those threads under a lock, so it is spared even when it changes during a
// prune.
const QString shownFolder = QStringLiteral("shown");

struct CoverFile {
    QString path;
    qint64 size = 0;
    QDateTime modified;
};

// The files of the folders that count against the limit, and their total size. In the fetched
// covers' folder only the cache's entries (".d") and the shown copies count: the entries the cache is
// still writing are its own.
QList<CoverFile> listCovers(const QString& fetchedDir, const QString& deviceDir, qint64& total)
{
    QList<CoverFile> files;
    total = 0;
    const auto add = [&](const QFileInfo& info) {
        files.append({info.absoluteFilePath(), info.size(), info.lastModified()});
        total += info.size();
    };
    const QDir fetched(fetchedDir);
    QDirIterator entries(fetchedDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo info = entries.nextFileInfo();
        const QString relative = fetched.relativeFilePath(info.filePath());
        if (relative.startsWith(shownFolder + QLatin1Char('/')) ||
            (info.fileName().endsWith(QLatin1String(".d")) &&
             !relative.startsWith(QLatin1String("prepared/"))))
            add(info);
    }
    QDirIterator pictures(deviceDir, QDir::Files | QDir::Hidden);
    while (pictures.hasNext())
        add(pictures.nextFileInfo());
    return files;
}

// Removes the oldest of `files` that `held` does not keep until they add up to `goal` at most; gives
// what is left.
qint64 removeOldest(QList<CoverFile> files, qint64 total, qint64 goal,
                    const std::function<bool(const QString&)>& held)
{
    // Equal times fall back to the path, which keeps the order of removal the same from run to
    // run.
    std::sort(files.begin(), files.end(), [](const CoverFile& a, const CoverFile& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    for (const CoverFile& file : std::as_const(files)) {
        if (total <= goal)
            break;
        // A held file still counts in `total`, so the result can stay above `goal` when much is
        // held.
        if (held(file.path))
            continue;
        if (QFile::remove(file.path))
            total -= file.size;
        else if (QFileInfo::exists(file.path))
            qCDebug(lcCovers).noquote() << "could not remove" << file.path;
    }
    return total;
}

// True only for files directly in `folder`, not in its subfolders; both sides are made absolute
// before they are compared.
bool inFolder(const QString& path, const QString& folder)
{
    return QFileInfo(path).absolutePath() == QDir(folder).absolutePath();
}

} // namespace

CoverCache::CoverCache(QString cacheDir, qint64 limit, InUse deviceCoversInUse, QObject* parent)
    : QObject(parent)
    , m_cacheDir(std::move(cacheDir))
    , m_limit(limit)
    , m_deviceCoversInUse(std::move(deviceCoversInUse))
{}

QString CoverCache::fetchedDir() const
{
    return QDir(m_cacheDir).filePath(QStringLiteral("images"));
}

QString CoverCache::deviceCoversDir() const
{
    return QDir(m_cacheDir).filePath(QStringLiteral("device-covers"));
}

// The hash gives any address a fixed-length name without characters a file system refuses. The
// path follows from the address alone, so it can be held before the file exists.
QString CoverCache::shownPath(const QString& coverUrl) const
{
    const QByteArray name = QCryptographicHash::hash(coverUrl.toUtf8(), QCryptographicHash::Md5).toHex();
    return QDir(fetchedDir()).filePath(shownFolder + QLatin1Char('/') + QString::fromLatin1(name));
}

// Falls back to the address itself whenever no local copy can be had, so a failed write costs only
// the local copy.
QString CoverCache::shownCover(const QString& coverUrl)
{
    if (coverUrl.isEmpty())
        return {};
    // A shell reads a local file at once, where it would fetch the address again.
    const QString local = shownPath(coverUrl);
    if (QFile::exists(local))
        return QUrl::fromLocalFile(local).toString();
    QNetworkDiskCache cache;
    cache.setCacheDirectory(fetchedDir());
    const std::unique_ptr<QIODevice> body(cache.data(QUrl(coverUrl)));
    if (!body)
        return coverUrl;
    const QByteArray bytes = body->readAll();
    QDir().mkpath(QFileInfo(local).absolutePath());
    // QSaveFile puts the file in place only on commit, so a reader never finds a half-written
    // picture under this name; leaving early discards what was written.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return coverUrl;
    noteWritten(bytes.size());
    return QUrl::fromLocalFile(local).toString();
}

// Replaces the whole held set, so the previous cover becomes removable; an empty address holds
// nothing.
void CoverCache::setCurrentCover(const QString& coverUrl)
{
    QSet<QString> held;
    const QUrl url(coverUrl);
    if (url.isLocalFile())
        held.insert(QFileInfo(url.toLocalFile()).absoluteFilePath());
    else if (!coverUrl.isEmpty())
        held.insert(shownPath(coverUrl));
    {
        const QMutexLocker locker(&m_held->lock);
        m_held->paths = held;
    }
    // A book opened from files may have just left its picture in the device covers folder.
    if (url.isLocalFile() && inFolder(url.toLocalFile(), deviceCoversDir()))
        schedulePrune();
}

bool CoverCache::Held::contains(const QString& path)
{
    const QMutexLocker locker(&lock);
    return paths.contains(path);
}

void CoverCache::noteWritten(qint64 bytes)
{
    // `fetch_add` gives the old value, hence `+ bytes`: with a limit of 100, an estimate of 95 and
    // 10 bytes written, 105 asks for a prune. The flag is exchanged only above the limit, and
    // turns a burst of writes into one queued call.
    if (m_estimate.fetch_add(bytes) + bytes <= m_limit || m_pruneQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the prune starts, so that writes made during it can queue another.
            m_pruneQueued = false;
            schedulePrune();
        },
        Qt::QueuedConnection);
}

// While a prune runs this only leaves the request for its loop to find, so two never run at once.
void CoverCache::schedulePrune()
{
    m_pruneAsked = true;
    if (!m_pruning)
        pruneWhileAsked();
}

QCoro::Task<> CoverCache::pruneWhileAsked()
{
    m_pruning = true;
    // A local copy, since the members may be gone when the coroutine resumes after a wait.
    const std::weak_ptr<const bool> alive = m_lifetime;
    while (m_pruneAsked) {
        // Cleared before the wait: a request arriving during the prune sets it again and brings
        // another round.
        m_pruneAsked = false;
        try {
            co_await prune();
        } catch (...) {
            // With the object destroyed, not even `m_pruning` may be touched.
            if (alive.expired())
                co_return;
            qCWarning(lcCovers).noquote()
                << "could not prune the covers:" << Failure::from(std::current_exception()).detail();
        }
    }
    m_pruning = false;
}

QCoro::Task<> CoverCache::prune()
{
    const QString fetched = fetchedDir();
    const QString device = deviceCoversDir();
    // The paths are captured by value because the work runs on another thread and may outlast this
    // object.
    std::function<qint64()> sizing = [fetched, device] {
        qint64 total = 0;
        listCovers(fetched, device, total);
        return total;
    };
    qint64 total = co_await unlessDestroyed(m_lifetime, inBackground<qint64>(std::move(sizing)));
    if (total > m_limit) {
        // Without the device books' pictures known, every one of them stays.
        std::optional<QSet<QString>> inUse;
        if (m_deviceCoversInUse) {
            try {
                inUse = co_await unlessDestroyed(m_lifetime, m_deviceCoversInUse());
            } catch (const Failure& failure) {
                // Cancellation must end the prune; any other failure only leaves the pictures in
                // use unknown.
                if (failure.kind() == Failure::Kind::Cancelled)
                    throw;
                qCWarning(lcCovers).noquote() << "the device covers in use are unknown:" << failure.detail();
            }
        } else {
            // Without a callback the set is known and empty, so device covers are removed by age
            // like the others.
            inUse.emplace();
        }
        QSet<QString> kept;
        if (inUse) {
            for (const QString& name : std::as_const(*inUse))
                kept.insert(QDir(device).absoluteFilePath(name));
        }
        // The current cover is asked for at each file: it can change while the prune runs.
        std::function<qint64()> removing = [held = m_held, fetched, device, kept, known = inUse.has_value(),
                                            goal = m_limit / 10 * 9] {
            // `goal` is nine tenths of the limit, 900 for a limit of 1000, which leaves room for
            // new covers before the next prune.
            qint64 total = 0;
            // Listed again, since files may have come or gone while the covers in use were asked
            // for.
            QList<CoverFile> files = listCovers(fetched, device, total);
            return removeOldest(std::move(files), total, goal, [&](const QString& path) {
                return kept.contains(path) || (!known && inFolder(path, device)) || held->contains(path);
            });
        };
        total = co_await unlessDestroyed(m_lifetime, inBackground<qint64>(std::move(removing)));
        qCDebug(lcCovers) << "covers pruned to" << total << "bytes";
    }
    // The measured total replaces the estimate, also when nothing had to be removed.
    m_estimate = total;
    emit pruned(total);
}
