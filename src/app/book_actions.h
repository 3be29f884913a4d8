#pragma once

#include "records/audiobook.h"
#include "app/book.h"
#include "records/chapter.h"
#include "app/chapter_list_model.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ServiceGraph;

// The book detail screen's actions: play the book, play one of its chapters, download it. Each runs
// its steps in order to the end (the player started, or the download begun) whether or not the
// screen that asked is still open, and tells the screen how it ended, so the screen can show its
// notice or open the player when it still exists. Failures end an action quietly.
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

    using QObject::QObject;

    // Waits for the book's chapters, points the downloaded ones at their files and plays the book
    // from its saved position (or from its start).
    static QCoro::Task<Outcome> playTask(ServiceGraph* graph, AudiobookPtr book);
    // Plays the chapter at `index` of `shown` (the list the screen shows) from its beginning.
    static QCoro::Task<Outcome> playChapterTask(ServiceGraph* graph, AudiobookPtr book, ChapterList shown,
                                                int index);
    // Waits for the book's chapters and begins downloading them, without waiting for the download.
    static QCoro::Task<Outcome> downloadTask(ServiceGraph* graph, AudiobookPtr book);

    // The names QML sees: "played", "noChapters", "started", "alreadyDownloading", "failed".
    static QString outcomeName(Outcome outcome);

    // For QML: the same actions in the current graph, resolving to the outcome's name.
    Q_INVOKABLE QCoro::QmlTask play(const Book& book);
    Q_INVOKABLE QCoro::QmlTask playChapter(const Book& book, ChapterListModel* shown, int index);
    Q_INVOKABLE QCoro::QmlTask download(const Book& book);
};
