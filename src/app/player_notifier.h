#pragma once

#include "records/audiobook.h"
#include "app/book.h"
#include "records/chapter.h"
#include "app/chapter_list_model.h"
#include "app/player_state.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class AudioPlayerService;
class Preferences;
class QJSEngine;
class QQmlEngine;

// The one entry point for starting a book, where the rule for resuming at the saved position lives,
// and the owner of the sleep timer.
class PlayerNotifier : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Player)
    QML_SINGLETON
    Q_PROPERTY(PlayerState state READ state NOTIFY stateChanged)

public:
    // `tick` is the sleep countdown's step (one second in the app).
    PlayerNotifier(AudioPlayerService& service, Preferences& preferences,
                   std::chrono::milliseconds tick = std::chrono::seconds(1));

    static PlayerNotifier* create(QQmlEngine*, QJSEngine*);

    const PlayerState& state() const { return m_state; }

    // Loads `chapters` of `book` into the playback service and plays. A chosen chapter starts from its
    // beginning; without one the book resumes at its saved chapter and position, or starts at the
    // first chapter when nothing is saved.
    QCoro::Task<> playBook(AudiobookPtr book, ChapterList chapters,
                           std::optional<int> startChapter = std::nullopt);
    // For QML: a negative `startChapter` means none was chosen.
    Q_INVOKABLE QCoro::QmlTask playBook(const Book& book, ChapterListModel* chapters, int startChapter = -1);

    Q_INVOKABLE void setExpanded();
    // Starts the countdown of `minutes` (restarting a running one), or clears it for 0 or less.
    Q_INVOKABLE void setSleepTimer(int minutes);

    // The stored volume with the boost rule applied.
    double _loadEffectiveVolume() const;

    // Cancels the countdown.
    void dispose();

signals:
    void stateChanged();

private:
    void setState(PlayerState state);
    void countDown();

    AudioPlayerService& m_service;
    Preferences& m_preferences;
    PlayerState m_state;
    QTimer m_sleepTimer;
};
