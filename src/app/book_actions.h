// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"
#include "app/chapter_list_model.h"
#include "records/audiobook.h"
#include "records/chapter.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>

class BookLookups;
class DownloadNotifier;
class DownloadService;
class Notices;
class Player;
class QJSEngine;
class QQmlEngine;

// The book detail screen's actions: play the book, play one of its chapters, download it. Each runs
// its steps in order to the end (the player started, or the download begun) whether or not the
// screen that asked is still open, then announces how it ended through `finished`, so a screen that
// is still there can show its notice or open the player. A failure is a notice offering to try again.
class BookActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Outcome {
        Played,             // the player was started
        NoChapters,         // the book has no chapters; nothing was started
        Started,            // the download was begun
        AlreadyDownloading, // a download of the book runs already; nothing was started
        Failed,             // a step failed (the chapters lookup, loading or playing)
    };
    Q_ENUM(Outcome)

    enum class Action { Play, PlayChapter, Download };
    Q_ENUM(Action)

    BookActions(BookLookups& lookups, DownloadService& downloadService, DownloadNotifier& downloads,
                Player& player, Notices& notices, QObject* parent = nullptr);

    static BookActions* create(QQmlEngine* engine, QJSEngine*);

    // Waits for the book's chapters, points the downloaded ones at their files and plays the book
    // from its saved position (or from its start).
    QCoro::Task<Outcome> playBook(AudiobookPtr book);
    // Plays the file at `file` of `files` (the files of the list the screen shows) from `start`, the
    // beginning of the chapter chosen.
    QCoro::Task<Outcome> playBookChapter(AudiobookPtr book, ChapterList files, int file,
                                         std::chrono::milliseconds start = {});
    // Waits for the book's chapters and begins downloading them, without waiting for the download.
    QCoro::Task<Outcome> downloadBook(AudiobookPtr book);

    // For QML: the same actions, each ending with `finished`.
    Q_INVOKABLE void play(const Book& book);
    Q_INVOKABLE void playChapter(const Book& book, ChapterListModel* shown, int index);
    Q_INVOKABLE void download(const Book& book);

signals:
    // An action started from QML for the book with `bookId` ended; a failure has been reported as a
    // notice already and ends as Failed.
    void finished(const QString& bookId, BookActions::Action action, BookActions::Outcome outcome);

private:
    void playChapterOf(const Book& book, const ChapterList& files, int file, std::chrono::milliseconds start);
    // Waits for `task`, reports a failure with `retry`, and announces the outcome.
    QCoro::Task<> announcing(QString bookId, Action action, QCoro::Task<Outcome> task,
                             std::function<void()> retry);

    BookLookups& m_lookups;
    DownloadService& m_downloadService;
    DownloadNotifier& m_downloads;
    Player& m_player;
    Notices& m_notices;
};
