// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/icon_provider.h"

#include "services/logging.h"
#include "services/mpv_audio_engine.h"
#include "services/preferences_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace {

// The engine property that holds its root.
constexpr char rootProperty[] = "quilloraRoot";

// Queued ahead of every read of the records, so they see what older versions kept in the preferences
// file. A failure leaves the records in the file for the next run.
QCoro::Task<> importOlderRecords(Preferences& from, RecordStore& to, QString downloadRoot)
{
    try {
        co_await preferences_import::run(from, to, downloadRoot);
    } catch (const Failure& failure) {
        qCWarning(lcDatabase).noquote() << "could not import older records:" << failure.detail();
    }
}

// Tells the user, at the start that found it, that the library file was damaged and set aside. A file
// that cannot be opened at all is told by the operations that need it.
QCoro::Task<> tellOfDamagedLibrary(DatabaseService& database, QPointer<Notices> notices)
{
    std::optional<QString> copy;
    try {
        copy = co_await database.damagedCopy();
    } catch (const Failure&) {
        co_return;
    }
    if (copy && notices)
        notices->report(Failure(
            Failure::Kind::Database,
            QCoreApplication::translate("AppRoot", "La biblioteca estaba dañada; se guardó una copia y se "
                                                   "empezó una nueva."),
            *copy));
}

// A root given no environment (tests, tools) keeps out of the user's own folders.
QStringList userFoldersFor(const Config& config)
{
    return config.environment.isEmpty() ? QStringList() : LocalLibraryService::standardUserFolders();
}

} // namespace

AppRoot::AppRoot(Config config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_notices(this)
    , m_http(m_network, m_config.httpInactivityTimeout, m_config.catalogueAnswerBounds)
    , m_preferences(m_config.preferencesPath)
    , m_database(m_config.databasesDir)
    , m_records(m_database)
    , m_librivox(m_http, m_config.librivoxBaseUrl)
    , m_archive(m_http, m_config.archiveBaseUrl)
    , m_coverCache(m_config.cacheDir, m_config.coverCacheLimit, [this] { return m_library.coversInUse(); })
    , m_library(m_records, m_config.documentsDir, m_config.environment, userFoldersFor(m_config),
                m_coverCache.deviceCoversDir())
    , m_downloadService(m_records, m_network, m_config.documentsDir, m_config.httpInactivityTimeout,
                        m_config.downloadLimits)
    , m_playback(std::make_unique<MpvAudioEngine>(m_config.audioOutput), m_preferences, m_records,
                 std::chrono::seconds(5), {}, AudioPlayerService::defaultReloadDelays, &m_http)
    , m_lookups(m_librivox, m_archive, m_library, m_downloadService, m_database, m_records)
    , m_catalog(m_librivox, m_archive, m_database, m_notices)
    , m_downloads(m_downloadService, m_library, m_notices, &m_playback)
    , m_favorites(m_database, m_notices, [this](const QString& id) { m_lookups.refreshFavorite(id); })
    , m_settings(m_preferences, m_notices)
    , m_listening(m_records, m_playback, m_notices)
    , m_player(m_playback, m_preferences, m_notices, m_listening)
    , m_pathOpener(m_library, m_player, m_notices)
    , m_bookActions(m_lookups, m_downloadService, m_downloads, m_player, m_notices)
    , m_coverArt(m_archive)
    , m_bookmarks(m_records, m_playback, m_player, m_lookups, m_downloadService, m_notices,
                  m_config.exportDir)
{
    // Not waited for: the database runs its jobs in order, so the first loads below see the import.
    importOlderRecords(m_preferences, m_records, DownloadService::rootFor(m_config.documentsDir));
    tellOfDamagedLibrary(m_database, &m_notices);
    m_downloads.load();
    m_favorites.load();
    // Puts the last book back in the player, paused where it was.
    m_listening.load();
    m_bookmarks.load();
    connect(&m_settings, &SettingsNotifier::skipSilenceChanged, this,
            [this] { m_playback.setSkipSilence(m_settings.skipSilence()); });
    connect(&m_settings, &SettingsNotifier::levelVolumeChanged, this,
            [this] { m_playback.setDefaultLevelVolume(m_settings.levelVolume()); });
    connect(&m_settings, &SettingsNotifier::monoAudioChanged, this,
            [this] { m_playback.setMono(m_settings.monoAudio()); });
    // A scan, and the tags read after it, can change a device book's chapters.
    connect(&m_library, &LocalLibraryService::scannedBooksChanged, this,
            [this](const QList<AudiobookPtr>& books) { m_lookups.refreshDeviceChapters(books); });
    // The cover in the player stays while it is there; the pictures a tag read kept count at once.
    connect(&m_player, &Player::currentBookChanged, this,
            [this] { m_coverCache.setCurrentCover(m_player.currentBook().coverUrl()); });
    connect(&m_library, &LocalLibraryService::tagsRead, &m_coverCache, &CoverCache::schedulePrune);
    m_coverCache.schedulePrune();
}

AppRoot::~AppRoot()
{
    // The last position is saved before the database closes.
    m_player.dispose();
    m_playback.dispose();
}

void AppRoot::attach(QQmlEngine& engine)
{
    engine.setProperty(rootProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    engine.addImageProvider(QStringLiteral("icon"), new IconProvider);
    const QObject* shared[] = {&m_notices,   &m_catalog, &m_downloads,   &m_favorites, &m_settings,
                               &m_listening, &m_player,  &m_bookActions, &m_coverArt,  &m_bookmarks};
    for (const QObject* object : shared)
        QJSEngine::setObjectOwnership(const_cast<QObject*>(object), QJSEngine::CppOwnership);
}

AppRoot& AppRoot::of(QQmlEngine* engine)
{
    auto* root = engine ? qobject_cast<AppRoot*>(engine->property(rootProperty).value<QObject*>()) : nullptr;
    Q_ASSERT_X(root, "AppRoot::of", "the engine has no app attached");
    return *root;
}
