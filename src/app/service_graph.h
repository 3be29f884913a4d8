#pragma once

#include "app/config.h"
#include "app/lookup.h"
#include "records/audiobook.h"
#include "records/chapter.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QQmlEngine;
class QJSEngine;
class HttpClient;
class LibrivoxApi;
class ArchiveApi;
struct ArchiveItem;
class DatabaseService;
class LocalLibraryService;
class DownloadService;
class Preferences;
class RecordStore;
class AudioPlayerService;
class CatalogNotifier;
class DownloadNotifier;
class FavoritesNotifier;
class PlayerNotifier;
class SettingsNotifier;
class Notices;

// The app-wide registry of slots. Every slot is created on its first read, after the slots it reads,
// and lives until the graph is destroyed; teardown disposes what asked for it, then destroys the
// slots in reverse order of creation. Each group of slots is defined beside the services it wires.
class ServiceGraph : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Services)
    QML_SINGLETON

public:
    explicit ServiceGraph(Config config, QObject* parent = nullptr);
    ~ServiceGraph() override;

    // The graph the UI runs in; QML singletons resolve against it.
    static ServiceGraph* current();
    static ServiceGraph* create(QQmlEngine*, QJSEngine*);

    const Config& config() const { return m_config; }

    // Infrastructure shared by the services.
    QNetworkAccessManager& network();
    HttpClient& http();
    Preferences& preferences();
    // The user's records in the database; older versions' records are moved out of the preferences
    // file when it is first used.
    RecordStore& records();

    // Single services.
    LibrivoxApi& librivoxApi();
    ArchiveApi& archiveApi();
    DatabaseService& databaseService();
    LocalLibraryService& localLibraryService();
    DownloadService& downloadService();
    AudioPlayerService& audioPlayerService();

    // State holders.
    CatalogNotifier& catalog();
    DownloadNotifier& downloads();
    FavoritesNotifier& favorites();
    PlayerNotifier& player();
    SettingsNotifier& settings();
    // The error channel.
    Notices& notices();

    // Per-argument lookups.
    // The Internet Archive items read so far, by identifier: one metadata request per item for the
    // whole run, whichever lookups need it; an item that could not be read is asked for again.
    Lookup<QString, std::optional<ArchiveItem>>& archiveItems();
    Lookup<AudiobookPtr, ChapterList>& bookChapters();
    Lookup<AudiobookPtr, AudiobookPtr>& enrichedBook();
    Lookup<QString, bool>& isFavorite();

    // For tests of the mechanism: how many slots exist, in creation order.
    int createdSlotCount() const { return int(m_owned.size()); }

    // Creates a slot's object on first use and keeps it; `field` caches the typed pointer.
    template <class T, class Make> T& slot(T*& field, Make&& make)
    {
        if (!field) {
            std::shared_ptr<T> object = make();
            field = object.get();
            m_owned.push_back(std::move(object));
        }
        return *field;
    }

    // Runs at teardown, before any slot is destroyed, in reverse order of registration.
    void onTeardown(std::function<void()> dispose) { m_disposers.push_back(std::move(dispose)); }

private:
    Config m_config;
    std::vector<std::shared_ptr<void>> m_owned;
    std::vector<std::function<void()>> m_disposers;

    QNetworkAccessManager* m_network = nullptr;
    HttpClient* m_http = nullptr;
    Preferences* m_preferences = nullptr;
    RecordStore* m_records = nullptr;
    LibrivoxApi* m_librivoxApi = nullptr;
    ArchiveApi* m_archiveApi = nullptr;
    DatabaseService* m_databaseService = nullptr;
    LocalLibraryService* m_localLibraryService = nullptr;
    DownloadService* m_downloadService = nullptr;
    AudioPlayerService* m_audioPlayerService = nullptr;
    CatalogNotifier* m_catalog = nullptr;
    DownloadNotifier* m_downloads = nullptr;
    FavoritesNotifier* m_favorites = nullptr;
    PlayerNotifier* m_player = nullptr;
    SettingsNotifier* m_settings = nullptr;
    Notices* m_notices = nullptr;
    Lookup<QString, std::optional<ArchiveItem>>* m_archiveItems = nullptr;
    Lookup<AudiobookPtr, ChapterList>* m_bookChapters = nullptr;
    Lookup<AudiobookPtr, AudiobookPtr>* m_enrichedBook = nullptr;
    Lookup<QString, bool>* m_isFavorite = nullptr;
};
