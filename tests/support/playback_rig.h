// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A playback service over a scripted engine and a test clock, with the books listened to and the
// player, over real preferences and database files in a temporary folder.

#include "app/listening.h"
#include "app/notices.h"
#include "app/player.h"
#include "records/playback_progress.h"
#include "scripted_engine.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/sync_wait.h"

#include <QTemporaryDir>
#include <memory>

using namespace std::chrono_literals;

inline QString audioUrl(int index)
{
    return QStringLiteral("https://audio.test/%1.mp3").arg(index);
}

inline ChapterList someChapters(int count)
{
    ChapterList chapters;
    for (int i = 0; i < count; ++i) {
        Chapter chapter;
        chapter.id = QString::number(i);
        chapter.title = QStringLiteral("Capítulo %1").arg(i + 1);
        chapter.audioUrl = audioUrl(i);
        chapters << chapter;
    }
    return chapters;
}

inline AudiobookPtr someBook(const QString& id)
{
    Audiobook book;
    book.id = id;
    book.title = QStringLiteral("Libro ") + id;
    return makeAudiobook(book);
}

// A service with a scripted engine and a test clock over a preferences file and a database in a
// temporary folder, with the books listened to and, once made, the player.
struct Rig {
    explicit Rig(std::chrono::milliseconds saveInterval = 1h)
        : preferences(dir.filePath("preferences.ini"))
        , database(dir.filePath("databases"))
        , records(database)
    {
        restart(saveInterval);
        engine->calls.clear(); // the stored volume, applied at start
    }

    // A new service and engine over the same files.
    void restart(std::chrono::milliseconds saveInterval = 1h)
    {
        player.reset();
        listening.reset();
        service.reset();
        auto scripted = std::make_unique<ScriptedEngine>();
        engine = scripted.get();
        service = std::make_unique<AudioPlayerService>(std::move(scripted), preferences, records,
                                                       saveInterval, clock.clock(), reloadDelays);
        listening = std::make_unique<Listening>(records, *service, notices);
    }

    // The player over the service, its sleep timer refreshed every `tick`.
    Player& makePlayer(std::chrono::milliseconds tick = 250ms)
    {
        player = std::make_unique<Player>(*service, preferences, notices, *listening, clock.clock(), tick);
        return *player;
    }

    // The saved record, once every save queued before has been written.
    std::optional<PlaybackProgress> saved(const QString& bookId)
    {
        const std::optional<QString> text = syncWait(records.progress(bookId));
        return text ? std::optional<PlaybackProgress>(PlaybackProgress::fromJsonText(*text)) : std::nullopt;
    }

    // No wait before reloading a broken source, unless a test sets one before restart().
    AudioPlayerService::ReloadDelays reloadDelays{};
    TestClock clock;
    QTemporaryDir dir;
    Preferences preferences;
    DatabaseService database;
    RecordStore records;
    Notices notices{nullptr};
    ScriptedEngine* engine;
    std::unique_ptr<AudioPlayerService> service;
    std::unique_ptr<Listening> listening;
    std::unique_ptr<Player> player;
};
