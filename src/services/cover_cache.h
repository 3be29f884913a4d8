// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/lifetime.h"

#include <QCoroTask>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// The cover pictures kept on disk, held together under one size limit: the screens' cache of covers
// fetched from the web, the plain copies of them handed to the desktop's media controls, and the
// pictures taken out of the user's audio files. Past the limit the oldest files go first, down to
// nine tenths of it, except those in use: the cover of the book in the player (and its copy for the
// media controls) and the pictures of the device books still present. Whatever goes is made again
// when next needed: a fetched cover by the next request for it, a copy when its book is played again,
// a picture of an audio file by the next scan that finds the file.
class CoverCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultLimit = 200LL * 1024 * 1024;
    // The names, in the device covers folder, of the pictures the device books use.
    using InUse = std::function<QCoro::Task<QSet<QString>>()>;

    explicit CoverCache(QString cacheDir, qint64 limit = defaultLimit, InUse deviceCoversInUse = {},
                        QObject* parent = nullptr);

    qint64 limit() const { return m_limit; }
    // The folder of the covers fetched from the web (a QNetworkDiskCache's).
    QString fetchedDir() const;
    // The folder of the pictures embedded in the user's audio files.
    QString deviceCoversDir() const;

    // A local file's URL with the picture at `coverUrl`, copied out of the fetched covers the first
    // time; `coverUrl` itself when it was never fetched.
    QString shownCover(const QString& coverUrl);
    // The cover of the book in the player, kept (with its shown copy) while it is there.
    void setCurrentCover(const QString& coverUrl);

    // Safe from any thread: `bytes` were written into one of the folders. Once what they hold may
    // be past the limit, a prune is scheduled.
    void noteWritten(qint64 bytes);
    // Prunes in the background, once the current prune (if any) has ended.
    void schedulePrune();
    // Sizes up the folders off the calling thread and, past the limit, removes the oldest files not
    // in use. Ends once they are pruned.
    QCoro::Task<> prune();

signals:
    // A prune ended with `bytes` left in the folders.
    void pruned(qint64 bytes);

private:
    // The current cover's files (absolute paths), shared with the prune's thread.
    struct Held {
        QMutex lock;
        QSet<QString> paths;
        bool contains(const QString& path);
    };

    QString shownPath(const QString& coverUrl) const;
    QCoro::Task<> pruneWhileAsked();

    const QString m_cacheDir;
    const qint64 m_limit;
    const InUse m_deviceCoversInUse;
    const std::shared_ptr<Held> m_held = std::make_shared<Held>();
    // What the folders hold as last sized up, plus what was written since.
    std::atomic<qint64> m_estimate = 0;
    std::atomic<bool> m_pruneQueued = false;
    bool m_pruning = false;
    bool m_pruneAsked = false;
    Lifetime m_lifetime = makeLifetime();
};
