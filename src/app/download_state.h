// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/audiobook.h"
#include "services/download_service.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the screens see of the offline library: which books are downloaded (whole or not), found on
// the device or downloading (with each running download's progress), the space the downloads take,
// and the state of the device scan. Immutable: every change is a new value made by `copyWith`.
class DownloadState {
    Q_GADGET
    QML_VALUE_TYPE(downloadState)
    Q_PROPERTY(QStringList downloadingIds READ downloadingIdList)
    Q_PROPERTY(double totalSize READ totalSizeValue)
    Q_PROPERTY(bool isScanning READ scanning)
    Q_PROPERTY(QString scanError READ scanErrorText)
    Q_PROPERTY(bool hasScanError READ hasScanError)
    Q_PROPERTY(int localCount READ localCount)
    Q_PROPERTY(int downloadedCount READ downloadedCount)

public:
    QStringList downloadingIds; // a set, in insertion order
    QList<AudiobookPtr> downloadedBooks;
    QStringList incompleteIds; // the downloaded books that miss chapters
    QList<AudiobookPtr> localBooks;
    qint64 totalSize = 0;
    bool isScanning = false;
    std::optional<QString> scanError;
    // For each running download: chapters done of chapters asked for, bytes of the current chapter.
    QHash<QString, DownloadProgress> progress;

    struct Changes {
        std::optional<QStringList> downloadingIds = std::nullopt;
        std::optional<QList<AudiobookPtr>> downloadedBooks = std::nullopt;
        std::optional<QStringList> incompleteIds = std::nullopt;
        std::optional<QList<AudiobookPtr>> localBooks = std::nullopt;
        std::optional<qint64> totalSize = std::nullopt;
        std::optional<bool> isScanning = std::nullopt;
        std::optional<QString> scanError = std::nullopt;
        bool clearScanError = false; // wins over `scanError`; the only way to remove a scan error
        std::optional<QHash<QString, DownloadProgress>> progress = std::nullopt;
    };

    DownloadState copyWith(const Changes& changes) const;

    Q_INVOKABLE bool isDownloading(const QString& bookId) const { return downloadingIds.contains(bookId); }
    // Every chapter is on disk. Device books do not count, even when their folder is a downloaded
    // book's folder.
    Q_INVOKABLE bool isDownloaded(const QString& bookId) const;
    // The book's download stopped before its last chapter and is not running.
    Q_INVOKABLE bool isInterrupted(const QString& bookId) const;
    // Chapters done and chapters asked for of the book's running download; 0 for any other book.
    Q_INVOKABLE int chaptersDone(const QString& bookId) const;
    Q_INVOKABLE int chaptersTotal(const QString& bookId) const;

private:
    QStringList downloadingIdList() const { return downloadingIds; }
    double totalSizeValue() const { return double(totalSize); }
    bool scanning() const { return isScanning; }
    QString scanErrorText() const { return scanError.value_or(QString()); }
    bool hasScanError() const { return scanError.has_value(); }
    int localCount() const { return int(localBooks.size()); }
    int downloadedCount() const { return int(downloadedBooks.size()); }
};
