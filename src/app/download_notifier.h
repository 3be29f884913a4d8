#pragma once

#include "app/book.h"
#include "app/book_list_model.h"
#include "records/chapter.h"
#include "app/chapter_list_model.h"
#include "app/download_state.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class DownloadService;
class LocalLibraryService;
class QQmlEngine;
class QJSEngine;

// The downloads state holder: runs downloads, deletions and device scans, and publishes the offline
// library as `DownloadState`. Every change replaces the whole state and emits `stateChanged`.
class DownloadNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Downloads)
    QML_SINGLETON
    Q_PROPERTY(DownloadState state READ state NOTIFY stateChanged)
    Q_PROPERTY(BookListModel* offlineBooks READ offlineBooks CONSTANT)

public:
    // `progressInterval` is the least time between two progress reports of one chapter's bytes.
    DownloadNotifier(DownloadService& downloads, LocalLibraryService& library,
                     std::chrono::milliseconds progressInterval = std::chrono::milliseconds(250),
                     QObject* parent = nullptr);

    static DownloadNotifier* create(QQmlEngine*, QJSEngine*);

    const DownloadState& state() const { return m_state; }
    // `allOfflineBooks` of the current state, as a list model.
    BookListModel* offlineBooks() { return &m_offlineBooks; }

    Q_INVOKABLE bool isDownloading(const QString& bookId) const { return m_state.isDownloading(bookId); }
    Q_INVOKABLE bool isDownloaded(const QString& bookId) const { return m_state.isDownloaded(bookId); }
    Q_INVOKABLE QVariantMap progress(const QString& bookId) const { return m_state.progressOf(bookId); }
    // The record of a book whose download is running (an invalid handle for any other id), so a
    // screen can list a download before the book is recorded as downloaded.
    Q_INVOKABLE Book downloadingBook(const QString& bookId) const
    {
        return Book(m_downloadingBooks.value(bookId));
    }

    // QML sees the waiting operations returning a QCoro::QmlTask, to chain `.then()`; the scan
    // resolves to whether it succeeded.
#ifdef Q_MOC_RUN
    Q_INVOKABLE QCoro::QmlTask deleteBook(QString bookId);
    Q_INVOKABLE QCoro::QmlTask scanLocalFiles();
#else
    // Deletes the book's files and records, then reloads the lists and the size.
    QCoro::Task<> deleteBook(QString bookId);
    // Scans the device; a refusal or a failure lands in `scanError` and gives false.
    QCoro::Task<bool> scanLocalFiles();
#endif
    // The same deletion for a screen that must know how it ended: resolves in every case, to the
    // failure's text, or to "" when it succeeded.
    Q_INVOKABLE QCoro::QmlTask tryDeleteBook(QString bookId);
    // Downloads the book's missing chapters, then reloads the lists and the size. Does nothing while
    // the same book is downloading.
    QCoro::Task<> downloadBook(AudiobookPtr book, ChapterList chapters);
    Q_INVOKABLE QCoro::QmlTask downloadBook(const Book& book, ChapterListModel* chapters);
    // The chapters with each downloaded one pointing at its file, as a new list model owned by QML.
    Q_INVOKABLE QCoro::QmlTask applyLocalPaths(const QString& bookId, ChapterListModel* chapters);

signals:
    void stateChanged();

private:
    QCoro::Task<> _load();
    void setState(DownloadState state);
    void reportProgress(const QString& bookId, const DownloadProgress& progress);

    DownloadService& m_downloads;
    LocalLibraryService& m_library;
    std::chrono::milliseconds m_progressInterval;
    DownloadState m_state;
    BookListModel m_offlineBooks;
    QHash<QString, QElapsedTimer> m_lastProgress;
    QHash<QString, AudiobookPtr> m_downloadingBooks;
};
