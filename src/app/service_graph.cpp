#include "app/service_graph.h"

#include "services/http_client.h"
#include "services/preferences.h"

#include <QJSEngine>
#include <QNetworkAccessManager>

namespace {
ServiceGraph* currentGraph = nullptr;
}

ServiceGraph::ServiceGraph(Config config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    currentGraph = this;
}

ServiceGraph::~ServiceGraph()
{
    for (auto dispose = m_disposers.rbegin(); dispose != m_disposers.rend(); ++dispose)
        (*dispose)();
    while (!m_owned.empty())
        m_owned.pop_back();
    if (currentGraph == this)
        currentGraph = nullptr;
}

ServiceGraph* ServiceGraph::current()
{
    return currentGraph;
}

ServiceGraph* ServiceGraph::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(currentGraph, QJSEngine::CppOwnership);
    return currentGraph;
}

QNetworkAccessManager& ServiceGraph::network()
{
    return slot(m_network, [] { return std::make_shared<QNetworkAccessManager>(); });
}

HttpClient& ServiceGraph::http()
{
    return slot(m_http,
                [this] { return std::make_shared<HttpClient>(network(), m_config.httpInactivityTimeout); });
}

Preferences& ServiceGraph::preferences()
{
    return slot(m_preferences, [this] { return std::make_shared<Preferences>(m_config.preferencesPath); });
}
