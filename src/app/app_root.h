// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book_actions.h"
#include "app/book_lookups.h"
#include "app/bookmarks.h"
#include "app/catalog_notifier.h"
#include "app/config.h"
#include "app/cover_art.h"
#include "app/download_notifier.h"
#include "app/favorites_notifier.h"
#include "app/listening.h"
#include "app/notices.h"
#include "app/path_opener.h"
#include "app/player.h"
#include "app/settings_notifier.h"
#include "services/archive_api.h"
#include "services/audio_service.h"
#include "services/cover_cache.h"
#include "services/database_service.h"
#include "services/download_service.h"
#include "services/http_client.h"
#include "services/librivox_api.h"
#include "services/local_library_service.h"
#include "services/preferences.h"
#include "services/record_store.h"

#include <QNetworkAccessManager>
#include <QObject>

class QQmlEngine;

// The app: every service and every object the screens use, built in dependency order from one
// `Config` and torn down in reverse. The QML singletons are the root's own objects, handed to the
// engine the root is attached to.
class AppRoot : public QObject {
    Q_OBJECT

public:
    explicit AppRoot(Config config, QObject* parent = nullptr);
    ~AppRoot() override;

    // Makes this root the one the QML types created by `engine` use.
    void attach(QQmlEngine& engine);
    // The root attached to `engine`.
    static AppRoot& of(QQmlEngine* engine);

    const Config& config() const { return m_config; }

    QNetworkAccessManager& network() { return m_network; }
    HttpClient& http() { return m_http; }
    Preferences& preferences() { return m_preferences; }
    DatabaseService& databaseService() { return m_database; }
    // The user's records; older versions' records are moved out of the preferences file first.
    RecordStore& records() { return m_records; }
    LibrivoxApi& librivoxApi() { return m_librivox; }
    ArchiveApi& archiveApi() { return m_archive; }
    CoverCache& coverCache() { return m_coverCache; }
    LocalLibraryService& localLibraryService() { return m_library; }
    DownloadService& downloadService() { return m_downloadService; }
    AudioPlayerService& audioPlayerService() { return m_playback; }
    BookLookups& lookups() { return m_lookups; }

    // The error channel.
    Notices& notices() { return m_notices; }
    CatalogNotifier& catalog() { return m_catalog; }
    DownloadNotifier& downloads() { return m_downloads; }
    FavoritesNotifier& favorites() { return m_favorites; }
    SettingsNotifier& settings() { return m_settings; }
    Listening& listening() { return m_listening; }
    Player& player() { return m_player; }
    // Plays the folders or audio files the app is launched with.
    PathOpener& pathOpener() { return m_pathOpener; }
    BookActions& bookActions() { return m_bookActions; }
    CoverArt& coverArt() { return m_coverArt; }
    Bookmarks& bookmarks() { return m_bookmarks; }

private:
    Config m_config;
    Notices m_notices;
    QNetworkAccessManager m_network;
    HttpClient m_http;
    Preferences m_preferences;
    DatabaseService m_database;
    RecordStore m_records;
    LibrivoxApi m_librivox;
    ArchiveApi m_archive;
    CoverCache m_coverCache;
    LocalLibraryService m_library;
    DownloadService m_downloadService;
    AudioPlayerService m_playback;
    BookLookups m_lookups;
    CatalogNotifier m_catalog;
    DownloadNotifier m_downloads;
    FavoritesNotifier m_favorites;
    SettingsNotifier m_settings;
    Listening m_listening;
    Player m_player;
    PathOpener m_pathOpener;
    BookActions m_bookActions;
    CoverArt m_coverArt;
    Bookmarks m_bookmarks;
};
