// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/download_notifier.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "records/failure.h"
#include "services/audio_service.h"
#include "services/download_service.h"
#include "services/local_library_service.h"
#include "services/logging.h"
#include "services/web_address.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>

namespace {

QString permissionMessage()
{
    return QCoreApplication::translate("DownloadNotifier",
                                       "Se necesitan permisos para acceder a los archivos de audio");
}

} // namespace

DownloadNotifier::DownloadNotifier(DownloadService& downloads, LocalLibraryService& library, Notices& notices,
                                   AudioPlayerService* playback, std::chrono::milliseconds progressInterval,
                                   QObject* parent)
    : QObject(parent)
    , m_downloads(downloads)
    , m_library(library)
    , m_notices(notices)
    , m_playback(playback)
    , m_progressInterval(progressInterval)
{
    // The books of a scan come again once their tags are read.
    connect(&m_library, &LocalLibraryService::scannedBooksChanged, this,
            [this](const QList<AudiobookPtr>& books) { setLocalBooks(books); });
    // The books found are shown while their rows are written; a scan again writes them whole.
    connect(&m_library, &LocalLibraryService::storeFailed, this, [this](const Failure& failure) {
        m_notices.report(failure, [self = QPointer(this)] {
            if (self)
                self->scan();
        });
    });
}

DownloadNotifier* DownloadNotifier::create(QQmlEngine* engine, QJSEngine*)
{
    return &AppRoot::of(engine).downloads();
}

void DownloadNotifier::setState(DownloadState state)
{
    m_state = std::move(state);
    m_offline.update(m_state, m_downloadingBooks);
    emit stateChanged();
}

QCoro::Task<> DownloadNotifier::load()
{
    // Each step waits on another thread; the notifier, and the services it was given, may be gone
    // by the time it ends.
    QPointer<DownloadNotifier> self(this);
    const quint64 ticket = ++m_loadsStarted;
    const quint64 scansBefore = m_scansShown;
    QList<AudiobookPtr> downloaded = co_await m_downloads.getAllDownloadedBooks();
    if (!self)
        co_return;
    QStringList incomplete = co_await m_downloads.getIncompleteBookIds();
    if (!self)
        co_return;
    QList<AudiobookPtr> local = co_await m_library.getScannedBooks();
    if (!self)
        co_return;
    const qint64 size = co_await m_downloads.getDownloadSize();
    if (!self)
        co_return;
    // Reloads overlap (a deletion's, a download's), and the size is counted on the thread pool: one
    // that started later may end first. What an earlier one read is older, so it is dropped.
    if (ticket < m_loadApplied)
        co_return;
    m_loadApplied = ticket;
    // A scan that ended meanwhile found the device books afresh.
    if (scansBefore != m_scansShown)
        local = m_state.localBooks;
    setState(m_state.copyWith({.downloadedBooks = downloaded,
                               .incompleteIds = incomplete,
                               .localBooks = local,
                               .totalSize = size}));
}

QCoro::Task<> DownloadNotifier::downloadBook(AudiobookPtr book, ChapterList chapters)
{
    const QString id = book->id;
    // One transfer per book: a second request while it runs would write into the same files.
    if (m_state.isDownloading(id))
        co_return;
    QPointer<DownloadNotifier> self(this);

    QStringList ids = m_state.downloadingIds;
    ids.append(id);
    auto progress = m_state.progress;
    progress.insert(id, DownloadProgress{0, int(chapters.size()), 0});
    m_lastProgress.remove(id);
    m_downloadingBooks.insert(id, book);
    setState(m_state.copyWith({.downloadingIds = ids, .progress = progress}));

    // Named before the co_await: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    DownloadService::ProgressCallback onProgress = [self, id](const DownloadProgress& reported) {
        if (self)
            self->reportProgress(id, reported);
    };
    std::exception_ptr failure;
    try {
        co_await m_downloads.downloadBook(book, chapters, onProgress);
    } catch (...) {
        failure = std::current_exception();
    }
    // A download that stopped stays listed, with what it left on disk.
    if (self) {
        try {
            co_await load();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (self) {
        QStringList remaining = m_state.downloadingIds;
        remaining.removeAll(id);
        auto running = m_state.progress;
        running.remove(id);
        m_lastProgress.remove(id);
        m_downloadingBooks.remove(id);
        setState(m_state.copyWith({.downloadingIds = remaining, .progress = running}));
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> DownloadNotifier::resumeBook(QString bookId)
{
    QPointer<DownloadNotifier> self(this);
    const AudiobookPtr book = co_await m_downloads.getBookMetadata(bookId);
    if (!self)
        co_return;
    const std::optional<ChapterList> chapters = co_await m_downloads.getStoredChapters(bookId);
    if (!self)
        co_return;
    if (!book || !chapters)
        throw Failure(
            Failure::Kind::NotFound,
            QCoreApplication::translate("DownloadNotifier",
                                        "Esta descarga no se puede reanudar: no se guardaron sus capítulos."),
            QStringLiteral("sin lista de capítulos guardada: %1").arg(bookId));
    co_await downloadBook(book, *chapters);
}

void DownloadNotifier::resume(const QString& bookId)
{
    QPointer<DownloadNotifier> self(this);
    reportFailures(resumeBook(bookId), m_notices, [self, bookId] {
        if (self)
            self->resume(bookId);
    });
}

void DownloadNotifier::setLocalBooks(const QList<AudiobookPtr>& books)
{
    ++m_scansShown;
    setState(m_state.copyWith({.localBooks = books}));
}

void DownloadNotifier::reportProgress(const QString& bookId, const DownloadProgress& reported)
{
    if (!m_state.isDownloading(bookId))
        return;
    const DownloadProgress shown = m_state.progress.value(bookId);
    QElapsedTimer& last = m_lastProgress[bookId];
    // Finished chapters show at once; the bytes of a chapter at most once per interval.
    const bool chaptersChanged = shown.done != reported.done || shown.total != reported.total;
    if (chaptersChanged)
        last.invalidate();
    else if (last.isValid() && last.elapsed() < m_progressInterval.count())
        return;
    else if (reported.bytes > 0)
        last.start();
    auto progress = m_state.progress;
    progress.insert(bookId, reported);
    setState(m_state.copyWith({.progress = progress}));
}

QCoro::Task<> DownloadNotifier::deleteBook(QString bookId)
{
    QPointer<DownloadNotifier> self(this);
    co_await m_downloads.deleteBookDownloads(bookId);
    if (self)
        co_await load();
}

QCoro::Task<bool> DownloadNotifier::scanLocalFiles()
{
    QPointer<DownloadNotifier> self(this);
    setState(m_state.copyWith({.isScanning = true, .clearScanError = true}));
    std::optional<QString> error;
    QList<AudiobookPtr> found;
    try {
        if (!co_await m_library.requestPermissions())
            error = permissionMessage();
        else
            found = co_await m_library.scanDevice();
    } catch (...) {
        const Failure failure = Failure::from(std::current_exception());
        qCWarning(lcScan).noquote() << "scan failed:" << failure.detail();
        error = failure.message();
    }
    if (!self)
        co_return false;
    if (error) {
        setState(m_state.copyWith({.isScanning = false, .scanError = error}));
        co_return false;
    }
    ++m_scansShown;
    setState(m_state.copyWith({.localBooks = found, .isScanning = false}));
    co_return true;
}

void DownloadNotifier::scan()
{
    scanAndReport();
}

QCoro::Task<> DownloadNotifier::scanAndReport()
{
    QPointer<DownloadNotifier> self(this);
    const bool succeeded = co_await scanLocalFiles();
    if (!self)
        co_return;
    if (succeeded)
        emit scanFinished(int(m_state.localBooks.size()));
    else if (m_state.scanError)
        m_notices.report(Failure(Failure::Kind::FileSystem, *m_state.scanError), [self] {
            if (self)
                self->scan();
        });
}

void DownloadNotifier::remove(const QString& bookId)
{
    QPointer<DownloadNotifier> self(this);
    reportFailures(deleteShown(bookId), m_notices, [self, bookId] {
        if (self)
            self->remove(bookId);
    });
}

QCoro::Task<> DownloadNotifier::deleteShown(QString bookId)
{
    QPointer<DownloadNotifier> self(this);
    m_offline.hide(bookId);
    std::exception_ptr failure;
    try {
        // Before the files go: a file the player holds open may not be removable, and the chapter
        // after it would be looked for on disk.
        co_await streamInstead(bookId);
        if (self)
            co_await deleteBook(bookId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed deletion puts the book's records back; a reload that ran meanwhile, for another
    // deletion or a download, may have read them while they were gone.
    if (self && failure) {
        try {
            co_await load();
        } catch (...) {
            // The deletion's failure is the one to report.
        }
    }
    if (self)
        m_offline.reveal(bookId);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> DownloadNotifier::streamInstead(QString bookId)
{
    if (!m_playback || !m_playback->hasBook() || m_playback->currentBook()->id != bookId)
        co_return;
    QPointer<DownloadNotifier> self(this);
    ChapterList files = m_playback->files();
    bool changed = false;
    for (Chapter& file : files) {
        if (!file.localPath || !web_address::isWebAddress(QUrl(file.audioUrl)))
            continue;
        // Only the download's own files: a chapter may play from elsewhere on the device.
        const std::optional<QString> downloaded = co_await m_downloads.getLocalPath(bookId, file.id);
        if (!self)
            co_return;
        if (downloaded == file.localPath) {
            file.localPath.reset();
            changed = true;
        }
    }
    // The book may have changed while the records were read.
    if (!changed || !m_playback->hasBook() || m_playback->currentBook()->id != bookId)
        co_return;
    const bool wasPlaying = m_playback->playing();
    const auto [file, position] = m_playback->filePlace(m_playback->currentIndex(), m_playback->position());
    try {
        co_await m_playback->loadBook(m_playback->currentBook(), files, file, position);
        if (self && wasPlaying)
            co_await m_playback->play();
    } catch (...) {
        // The deletion the user confirmed goes on; the player tells why it stopped.
        if (self)
            m_notices.report(Failure::from(std::current_exception()));
    }
}
