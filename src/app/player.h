#pragma once

#include "app/book.h"
#include "app/chapter_list_model.h"
#include "records/audiobook.h"
#include "records/chapter.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class AudioPlayerService;
class Notices;
class Preferences;
class QJSEngine;
class QQmlEngine;

// The player the screens show and drive: the current book and chapter, the transport controls, the
// rule for resuming a book at its saved position, the sleep timer and the expanded player. Every
// failure of an operation the screens start goes to the notices, with a retry.
class Player : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasBook READ hasBook NOTIFY currentBookChanged)
    Q_PROPERTY(Book currentBook READ currentBook NOTIFY currentBookChanged)
    Q_PROPERTY(ChapterListModel* chapters READ chapters CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentChapterTitle READ currentChapterTitle NOTIFY currentIndexChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Milliseconds, as doubles: QML has no 64-bit integer type.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    // -1 while unknown.
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(int sleepTimerMinutes READ sleepTimerMinutes NOTIFY sleepTimerChanged)
    // Seconds left before playback pauses; -1 when no sleep timer runs.
    Q_PROPERTY(int sleepTimerRemaining READ sleepTimerRemaining NOTIFY sleepTimerChanged)

public:
    // `tick` is the sleep countdown's step (one second in the app).
    Player(AudioPlayerService& playback, Preferences& preferences, Notices& notices,
           std::chrono::milliseconds tick = std::chrono::seconds(1), QObject* parent = nullptr);

    static Player* create(QQmlEngine* engine, QJSEngine*);

    bool hasBook() const;
    Book currentBook() const;
    ChapterListModel* chapters() { return &m_chapters; }
    int currentIndex() const;
    QString currentChapterTitle() const;
    bool playing() const;
    qint64 position() const;
    qint64 duration() const;
    double speed() const;
    bool expanded() const { return m_expanded; }
    int sleepTimerMinutes() const { return m_sleepTimerMinutes; }
    int sleepTimerRemaining() const { return m_sleepTimerRemaining; }

    // Loads `chapters` of `book` and plays. A chosen chapter starts from its beginning; without one
    // the book resumes at its saved chapter and position, or starts at the first chapter when nothing
    // is saved.
    QCoro::Task<> playBook(AudiobookPtr book, ChapterList chapters,
                           std::optional<int> startChapter = std::nullopt);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void playChapter(int index);
    Q_INVOKABLE void playPrevious();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void seek(qint64 positionMs);
    Q_INVOKABLE void seekRelative(int seconds);
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void setVolume(double volume);

    Q_INVOKABLE void setExpanded();
    // Starts the countdown of `minutes` (restarting a running one), or clears it for 0 or less.
    Q_INVOKABLE void setSleepTimer(int minutes);

    // Cancels the countdown.
    void dispose();

signals:
    void currentBookChanged();
    void currentIndexChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void speedChanged();
    void expandedChanged();
    void sleepTimerChanged();

private:
    // Runs a transport operation; its failure becomes a notice that offers `retry`.
    void run(QCoro::Task<> operation, std::function<void()> retry);
    void countDown();
    void setSleepTimerState(int minutes, int remaining);

    AudioPlayerService& m_playback;
    Preferences& m_preferences;
    Notices& m_notices;
    ChapterListModel m_chapters;
    bool m_expanded = false;
    int m_sleepTimerMinutes = 0;
    int m_sleepTimerRemaining = -1;
    QTimer m_sleepTimer;
};
