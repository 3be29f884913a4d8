#include "app/notices.h"
#include "app/player_notifier.h"
#include "app/service_graph.h"
#include "app/settings_notifier.h"
#include "services/audio_service.h"
#include "services/mpv_audio_engine.h"
#include "services/record_store.h"

#include <QJSEngine>

namespace {
template <class T> T* forQml(T* object)
{
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace

AudioPlayerService& ServiceGraph::audioPlayerService()
{
    return slot(m_audioPlayerService, [this] {
        Preferences& settings = preferences();
        RecordStore& store = records();
        auto service = std::make_shared<AudioPlayerService>(
            std::make_unique<MpvAudioEngine>(m_config.audioOutput), settings, store);
        service->init();
        onTeardown([raw = service.get()] { raw->dispose(); });
        return service;
    });
}

PlayerNotifier& ServiceGraph::player()
{
    return slot(m_player, [this] {
        auto notifier = std::make_shared<PlayerNotifier>(audioPlayerService(), preferences());
        onTeardown([raw = notifier.get()] { raw->dispose(); });
        return notifier;
    });
}

SettingsNotifier& ServiceGraph::settings()
{
    return slot(m_settings, [this] { return std::make_shared<SettingsNotifier>(preferences()); });
}

AudioPlayerService* AudioPlayerService::create(QQmlEngine*, QJSEngine*)
{
    ServiceGraph* graph = ServiceGraph::current();
    return forQml(graph ? &graph->audioPlayerService() : nullptr);
}

PlayerNotifier* PlayerNotifier::create(QQmlEngine*, QJSEngine*)
{
    ServiceGraph* graph = ServiceGraph::current();
    return forQml(graph ? &graph->player() : nullptr);
}

SettingsNotifier* SettingsNotifier::create(QQmlEngine*, QJSEngine*)
{
    ServiceGraph* graph = ServiceGraph::current();
    return forQml(graph ? &graph->settings() : nullptr);
}

Notices& ServiceGraph::notices()
{
    return slot(m_notices, [] { return std::make_shared<Notices>(); });
}

Notices* Notices::create(QQmlEngine*, QJSEngine*)
{
    ServiceGraph* graph = ServiceGraph::current();
    return forQml(graph ? &graph->notices() : nullptr);
}
