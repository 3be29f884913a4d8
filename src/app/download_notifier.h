// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/chapter_list_model.h"
#include "app/download_state.h"
#include "app/offline_library_model.h"
#include "records/chapter.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class AudioPlayerService;
class DownloadService;
class LocalLibraryService;
class Notices;
class QQmlEngine;
class QJSEngine;

// The downloads state holder: runs downloads, deletions and device scans, and publishes the offline
// library as `DownloadState`. Every change replaces the whole state and emits `stateChanged`.
class DownloadNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Downloads)
    QML_SINGLETON
    Q_PROPERTY(DownloadState state READ state NOTIFY stateChanged)
    Q_PROPERTY(OfflineLibraryModel* library READ library CONSTANT)

public:
    // `progressInterval` is the least time between two progress reports of one chapter's bytes.
    // Failures of the operations the screens start go to `notices`. The book `playback` holds, when
    // given, goes on from the network once its download is deleted.
    DownloadNotifier(DownloadService& downloads, LocalLibraryService& library, Notices& notices,
                     AudioPlayerService* playback,
                     std::chrono::milliseconds progressInterval = std::chrono::milliseconds(250),
                     QObject* parent = nullptr);

    static DownloadNotifier* create(QQmlEngine* engine, QJSEngine*);

    // Reads the downloaded and scanned books and the size of the downloads.
    QCoro::Task<> load();

    const DownloadState& state() const { return m_state; }
    // The downloaded, downloading and device books as the downloads screen lists them.
    OfflineLibraryModel* library() { return &m_offline; }

    Q_INVOKABLE bool isDownloading(const QString& bookId) const { return m_state.isDownloading(bookId); }
    Q_INVOKABLE bool isDownloaded(const QString& bookId) const { return m_state.isDownloaded(bookId); }

    // Deletes the book's files and records, then reloads the lists and the size.
    QCoro::Task<> deleteBook(QString bookId);
    // Scans the device; a refusal or a failure lands in `scanError` and gives false.
    QCoro::Task<bool> scanLocalFiles();
    // Downloads the book's missing chapters, then reloads the lists and the size, also when it
    // fails. Does nothing while the same book is downloading.
    QCoro::Task<> downloadBook(AudiobookPtr book, ChapterList chapters);
    // Downloads the missing chapters of a downloaded book, from the record and chapter list kept for it.
    QCoro::Task<> resumeBook(QString bookId);

    // For screens, without waiting; a failure is a notice, with a retry. A successful scan ends with
    // `scanFinished`.
    Q_INVOKABLE void scan();
    // The book leaves `library` at once; should the deletion fail, it comes back as the state holds it.
    // When the book is in the player, it goes on from the network, where it was, before its files go.
    Q_INVOKABLE void remove(const QString& bookId);
    // Continues an interrupted download; a failure is a notice, with a retry.
    Q_INVOKABLE void resume(const QString& bookId);

signals:
    void stateChanged();
    // A scan started by `scan` ended well, finding `found` device books.
    void scanFinished(int found);

private:
    void setState(DownloadState state);
    // The device books a scan found, or found again with their tags read.
    void setLocalBooks(const QList<AudiobookPtr>& books);
    void reportProgress(const QString& bookId, const DownloadProgress& progress);
    QCoro::Task<> scanAndReport();
    QCoro::Task<> deleteShown(QString bookId);
    // Points the player's chapters of the book at their network addresses, at the same place.
    QCoro::Task<> streamInstead(QString bookId);

    DownloadService& m_downloads;
    LocalLibraryService& m_library;
    Notices& m_notices;
    AudioPlayerService* m_playback;
    std::chrono::milliseconds m_progressInterval;
    DownloadState m_state;
    quint64 m_loadsStarted = 0;
    quint64 m_loadApplied = 0; // the latest load whose state is shown
    quint64 m_scansShown = 0;  // how often a scan's books were shown
    QHash<QString, QElapsedTimer> m_lastProgress;
    QHash<QString, AudiobookPtr> m_downloadingBooks;
    OfflineLibraryModel m_offline;
};
