// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/mpv_audio_engine.h"

#include "records/failure.h"
#include "services/http_client.h"
#include "services/logging.h"
#include "services/mpv_client.h"
#include "services/system_certificates.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

enum Observed : std::uint64_t { pauseFlag = 1, coreIdle, eofReached, durationSecs, speedFactor };

AudioEngine::Position fromSeconds(double seconds)
{
    return AudioEngine::Position(std::llround(seconds * 1e6));
}

double toSeconds(AudioEngine::Position position)
{
    return double(position.count()) / 1e6;
}

QByteArray secondsText(AudioEngine::Position position)
{
    return QByteArray::number(toSeconds(position), 'f', 6);
}

bool flagOf(const mpv_event_property& property, bool absent)
{
    return property.format == MPV_FORMAT_FLAG ? *static_cast<int*>(property.data) != 0 : absent;
}

std::optional<double> doubleOf(const mpv_event_property& property)
{
    if (property.format != MPV_FORMAT_DOUBLE)
        return std::nullopt;
    return *static_cast<double*>(property.data);
}

// The value under `key` in a node map, of the given format; none when absent or of another format.
const mpv_node* memberOf(const mpv_node& map, const char* key, mpv_format format)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return map.u.list->values[i].format == format ? &map.u.list->values[i] : nullptr;
    }
    return nullptr;
}

std::int64_t entryIdOf(const mpv_node& result)
{
    const mpv_node* id = memberOf(result, "playlist_entry_id", MPV_FORMAT_INT64);
    return id ? id->u.int64 : -1;
}

QString earlyEnd()
{
    return QStringLiteral("la transmisión terminó antes de tiempo");
}

Failure engineMissing()
{
    return Failure(Failure::Kind::Playback,
                   QCoreApplication::translate("MpvAudioEngine", "El motor de audio no está disponible."));
}

// Whether the system says it has no network at all. Asked only once a stream has failed, so that
// the network information plugin is not loaded before.
bool offline()
{
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    return QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Disconnected;
}

} // namespace

// What the user is told when `source` fails with libmpv's `error` (0 for a stream that ended early):
// no audio device, a local file that is not audio, or the network.
Failure MpvAudioEngine::sourceFailure(const QUrl& source, int error, const QString& detail) const
{
    const QString address = source.isLocalFile() ? source.toLocalFile() : source.toString(QUrl::FullyEncoded);
    const QString why = QStringLiteral("%1: %2").arg(address, detail);
    if (error == MPV_ERROR_AO_INIT_FAILED || m_audioOutputFailed)
        return Failure(Failure::Kind::Playback,
                       QCoreApplication::translate("MpvAudioEngine", "No hay salida de audio disponible."),
                       why);
    if (source.isLocalFile()) {
        const QFileInfo file(address);
        if (!file.exists())
            return Failure(Failure::Kind::FileSystem,
                           QCoreApplication::translate("MpvAudioEngine", "No se encuentra el archivo «%1».")
                               .arg(file.fileName()),
                           why);
        return Failure(
            Failure::Kind::FileSystem,
            QCoreApplication::translate("MpvAudioEngine",
                                        "No se puede reproducir «%1»: el archivo está dañado o no es audio.")
                .arg(file.fileName()),
            why);
    }
    if (offline())
        return Failure(
            Failure::Kind::NoConnection,
            QCoreApplication::translate("MpvAudioEngine", "Este libro no está descargado y no hay conexión."),
            why);
    return Failure(Failure::Kind::NoConnection,
                   QCoreApplication::translate("MpvAudioEngine", "No se pudo cargar el audio."), why);
}

QString MpvAudioEngine::errorText(int error) const
{
    return QString::fromUtf8(m_client->error_string(error));
}

namespace {

// libmpv's "http-proxy" for `source`: the HTTP proxy the application's proxy settings give, as an
// address; empty for a direct connection. Other kinds of proxy are beyond what libmpv can take.
QByteArray httpProxyFor(const QUrl& source)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(source));
    for (const QNetworkProxy& proxy : proxies) {
        if (proxy.type() == QNetworkProxy::NoProxy)
            return {};
        if (proxy.type() != QNetworkProxy::HttpProxy)
            continue;
        QUrl address;
        address.setScheme(QStringLiteral("http"));
        address.setHost(proxy.hostName());
        address.setPort(proxy.port());
        address.setUserName(proxy.user());
        address.setPassword(proxy.password());
        return address.toEncoded();
    }
    return {};
}

} // namespace

MpvAudioEngine::MpvAudioEngine(const QString& audioOutput, const QMap<QString, QString>& outputOptions,
                               const QString& library, QObject* parent)
    : AudioEngine(parent)
    , m_audioOutput(audioOutput)
    , m_outputOptions(outputOptions)
    , m_library(library)
{
    m_ticker.setSingleShot(true);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &MpvAudioEngine::tick);
    // Every report, jump or tick, and every change of pace counts the next tick afresh.
    for (auto changed : {&AudioEngine::positionChanged, &AudioEngine::playingChanged,
                         &AudioEngine::speedChanged, &AudioEngine::durationChanged})
        connect(this, changed, this, &MpvAudioEngine::scheduleTick);
}

bool MpvAudioEngine::start()
{
    if (m_mpv || m_released)
        return m_mpv;
    // libmpv refuses to start unless numbers are formatted the C way; the UI never formats numbers
    // through the C library, so this changes nothing that shows.
    std::setlocale(LC_NUMERIC, "C");
    QString error;
    m_client = MpvClient::load(m_library, &error);
    if (!m_client) {
        qCWarning(lcPlayback).noquote() << "libmpv could not be loaded:" << error;
        throw Failure(Failure::Kind::Playback,
                      QCoreApplication::translate("MpvAudioEngine",
                                                  "No se pudo cargar el reproductor de audio (libmpv)."),
                      error);
    }
    m_mpv = m_client->create();
    if (!m_mpv) {
        qCWarning(lcPlayback) << "libmpv could not be created";
        return false;
    }
    // Audio only, nothing read from configuration files or the network on its own, nothing printed.
    const QByteArray output = m_audioOutput.toUtf8();
    const std::pair<const char*, const char*> options[] = {
        {"vid", "no"},
        {"video", "no"},
        {"audio-display", "no"},
        {"terminal", "no"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"idle", "yes"},
        // A source that played to its end stays loaded and keeps the playing flag, unless a prepared
        // one follows.
        {"keep-open", "yes"},
        {"keep-open-pause", "no"},
        // The next chapter, prepared in the playlist, is opened ahead and follows without a gap when
        // its audio format is the same.
        {"prefetch-playlist", "yes"},
        {"gapless-audio", "weak"},
        {"pause", "yes"},
        {"audio-pitch-correction", "yes"},
        {"audio-client-name", "Quillora"},
        {"user-agent", userAgent},
        {"tls-verify", "yes"},
    };
    for (const auto& [name, value] : options)
        m_client->set_option_string(m_mpv, name, value); // an option this libmpv lacks is simply not needed
    if (!output.isEmpty())
        m_client->set_option_string(m_mpv, "ao", output.constData());
    if (const QByteArray authorities = QFile::encodeName(systemCaBundle()); !authorities.isEmpty())
        m_client->set_option_string(m_mpv, "tls-ca-file", authorities.constData());
    for (auto option = m_outputOptions.cbegin(); option != m_outputOptions.cend(); ++option)
        m_client->set_option_string(m_mpv, option.key().toUtf8().constData(),
                                    option.value().toUtf8().constData());
    m_client->set_option(m_mpv, "volume", MPV_FORMAT_DOUBLE, &m_volumeLevel);
    m_client->set_option(m_mpv, "speed", MPV_FORMAT_DOUBLE, &m_speed);
    m_appliedChain = m_filters.chain();
    if (!m_appliedChain.isEmpty())
        m_client->set_option_string(m_mpv, "af", m_appliedChain.constData());
    if (m_client->initialize(m_mpv) < 0) {
        qCWarning(lcPlayback) << "libmpv could not be initialised";
        m_client->terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return false;
    }
    m_client->observe_property(m_mpv, pauseFlag, "pause", MPV_FORMAT_FLAG);
    m_client->observe_property(m_mpv, coreIdle, "core-idle", MPV_FORMAT_FLAG);
    m_client->observe_property(m_mpv, eofReached, "eof-reached", MPV_FORMAT_FLAG);
    m_client->observe_property(m_mpv, durationSecs, "duration", MPV_FORMAT_DOUBLE);
    m_client->observe_property(m_mpv, speedFactor, "speed", MPV_FORMAT_DOUBLE);
    // Errors tell an audio output that cannot open from a file that cannot play; the silence filter
    // reports the pauses it finds at the verbose level.
    m_client->request_log_messages(m_mpv, m_filters.skipSilence ? "v" : "error");
    m_client->set_wakeup_callback(m_mpv, &wakeUp, this);
    wakeUp(this); // the first property values may already be waiting
    return true;
}

MpvAudioEngine::~MpvAudioEngine()
{
    release();
}

void MpvAudioEngine::wakeUp(void* context)
{
    // Runs on one of libmpv's threads: only hand the work over to the engine's own thread, and only
    // once until that has drained the events.
    auto* engine = static_cast<MpvAudioEngine*>(context);
    if (!engine->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(engine, &MpvAudioEngine::drainEvents, Qt::QueuedConnection);
}

QCoro::Task<> MpvAudioEngine::setSource(QUrl source)
{
    if (!start())
        throw engineMissing();
    // libmpv reads local files by path; other addresses go as they are.
    const QString address = source.isLocalFile() ? source.toLocalFile() : source.toString(QUrl::FullyEncoded);
    const QByteArray addressUtf8 = address.toUtf8();

    const quint64 generation = ++m_sourceGeneration;
    beginSource(source);
    m_entry = -1;
    m_nextEntry = -1; // "replace" empties the playlist
    m_advancing = false;
    emit durationChanged();
    emit positionChanged();
    announceChange(); // a load still waiting has been overtaken

    // The leveller starts the new source with the target in force.
    if (m_filters.leveller && m_filters.levelGain != levelGain()) {
        m_filters.levelGain = m_sentLevelGain = levelGain();
        applyFilters();
    }

    // A stream goes through the proxy Qt's own requests take for that address.
    if (m_network)
        m_client->set_property_string(m_mpv, "http-proxy", httpProxyFor(source).constData());

    const char* args[] = {"loadfile", addressUtf8.constData(), "replace", nullptr};
    mpv_node result{};
    const int status = m_client->command_ret(m_mpv, args, &result);
    if (status >= 0) {
        m_entry = entryIdOf(result);
        m_client->free_node_contents(&result);
    }
    if (status < 0 || m_entry < 0) {
        m_load = Load::failed;
        const int error = status < 0 ? status : MPV_ERROR_GENERIC;
        throw sourceFailure(source, error, errorText(error));
    }

    while (m_mpv && generation == m_sourceGeneration && m_load == Load::loading)
        co_await nextChange();

    if (!m_mpv)
        throw engineMissing();
    if (generation != m_sourceGeneration)
        throw Failure::of(
            Failure::Kind::Cancelled,
            QStringLiteral("la carga de %1 se interrumpió: otra fuente la sustituyó").arg(address));
    if (m_load != Load::loaded)
        throw sourceFailure(source, m_loadErrorCode, m_loadError);
}

void MpvAudioEngine::setNextSource(QUrl source)
{
    if (!m_mpv)
        return;
    // Everything but the loaded source goes, so the playlist holds at most the one prepared.
    const char* clear[] = {"playlist-clear", nullptr};
    m_client->command(m_mpv, clear);
    m_nextEntry = -1;
    if (source.isEmpty())
        return;
    const QString address = source.isLocalFile() ? source.toLocalFile() : source.toString(QUrl::FullyEncoded);
    const QByteArray addressUtf8 = address.toUtf8();
    m_nextSource = source;
    if (!source.isLocalFile())
        m_client->set_property_string(m_mpv, "http-proxy", httpProxyFor(source).constData());
    const char* args[] = {"loadfile", addressUtf8.constData(), "append", nullptr};
    mpv_node result{};
    if (m_client->command_ret(m_mpv, args, &result) >= 0) {
        m_nextEntry = entryIdOf(result);
        m_client->free_node_contents(&result);
    }
}

void MpvAudioEngine::beginSource(const QUrl& source)
{
    m_load = Load::loading;
    m_audioOutputFailed = false;
    m_loadError.clear();
    m_loadErrorCode = 0;
    m_endReached = false;
    m_seekToEnd = false;
    m_pendingSeek.reset();
    m_duration.reset();
    m_marks.clear();
    m_reached = Position(0);
    m_timePosRead.invalidate();
    m_silences.restart(0);
    m_source = source;
    m_network = !source.isLocalFile();
}

void MpvAudioEngine::adoptNext()
{
    m_entry = std::exchange(m_nextEntry, -1);
    m_advancing = true;
    beginSource(m_nextSource);
    emit advanced();
    emit durationChanged();
    emit positionChanged();
}

void MpvAudioEngine::readMarks()
{
    m_marks.clear();
    mpv_node list{};
    if (m_client->get_property(m_mpv, "chapter-list", MPV_FORMAT_NODE, &list) < 0)
        return;
    if (list.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < list.u.list->num; ++i) {
            const mpv_node& entry = list.u.list->values[i];
            if (entry.format != MPV_FORMAT_NODE_MAP)
                continue;
            ChapterMark mark;
            bool timed = false;
            for (int k = 0; k < entry.u.list->num; ++k) {
                const char* key = entry.u.list->keys[k];
                const mpv_node& value = entry.u.list->values[k];
                if (std::strcmp(key, "title") == 0 && value.format == MPV_FORMAT_STRING)
                    mark.title = QString::fromUtf8(value.u.string).trimmed();
                else if (std::strcmp(key, "time") == 0 && value.format == MPV_FORMAT_DOUBLE) {
                    mark.start = fromSeconds(std::max(value.u.double_, 0.0));
                    timed = true;
                }
            }
            if (timed)
                m_marks.append(mark);
        }
    }
    m_client->free_node_contents(&list);
    std::stable_sort(m_marks.begin(), m_marks.end(),
                     [](const ChapterMark& a, const ChapterMark& b) { return a.start < b.start; });
    emit marksChanged();
}

QCoro::Task<> MpvAudioEngine::play()
{
    if (!m_mpv)
        co_return;
    int paused = 0;
    m_client->set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &paused);
    if (m_seekLanded && m_pendingSeek)
        m_reached = *std::exchange(m_pendingSeek, std::nullopt);
    setPlaying(true);

    const quint64 generation = m_sourceGeneration;
    while (m_mpv && m_playing && generation == m_sourceGeneration &&
           (m_load == Load::loading || (m_load == Load::loaded && !playbackStarted())))
        co_await nextChange();
}

bool MpvAudioEngine::playbackStarted() const
{
    return !m_coreIdle || m_endReached;
}

void MpvAudioEngine::pause()
{
    if (!m_mpv)
        return;
    int paused = 1;
    m_client->set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &paused);
    setPlaying(false);
}

void MpvAudioEngine::seek(Position position)
{
    if (!m_mpv || m_load != Load::loaded || !canSeekTo(position))
        return;
    const QByteArray target = secondsText(position);
    // Exact, not to the nearest packet: a chapter mark or a saved position is a precise place.
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    if (m_client->command(m_mpv, args) < 0)
        return;
    m_pendingSeek = position;
    m_timePosRead.invalidate();
    m_silences.restart(toSeconds(position));
    m_seekStarted = false;
    m_seekLanded = false;
    m_seekToEnd = m_duration && position >= *m_duration;
    emit positionChanged();
    if (m_seekToEnd)
        noteEnd(true);
}

bool MpvAudioEngine::canSeekTo(Position position) const
{
    int seekable = 0;
    if (m_client->get_property(m_mpv, "seekable", MPV_FORMAT_FLAG, &seekable) < 0 || seekable)
        return true;
    // A stream whose server takes no ranges seeks only within what libmpv's cache holds. Elsewhere
    // libmpv refuses the seek without an event, so it would never land.
    mpv_node state{};
    if (m_client->get_property(m_mpv, "demuxer-cache-state", MPV_FORMAT_NODE, &state) < 0)
        return false;
    const double seconds = toSeconds(position);
    bool cached = false;
    if (const mpv_node* ranges = memberOf(state, "seekable-ranges", MPV_FORMAT_NODE_ARRAY)) {
        for (int i = 0; i < ranges->u.list->num && !cached; ++i) {
            const mpv_node* start = memberOf(ranges->u.list->values[i], "start", MPV_FORMAT_DOUBLE);
            const mpv_node* end = memberOf(ranges->u.list->values[i], "end", MPV_FORMAT_DOUBLE);
            cached = start && end && start->u.double_ <= seconds && seconds <= end->u.double_;
        }
    }
    m_client->free_node_contents(&state);
    return cached;
}

void MpvAudioEngine::setSkipSilence(bool skip)
{
    if (m_filters.skipSilence == skip)
        return;
    m_filters.skipSilence = skip;
    if (!m_mpv)
        return; // applied when libmpv starts
    // The new chain starts its clock where playback is now.
    const Position now = position();
    m_silences.restart(toSeconds(now));
    m_client->request_log_messages(m_mpv, skip ? "v" : "error");
    applyFilters();
}

void MpvAudioEngine::setMono(bool mono)
{
    if (m_filters.mono == mono)
        return;
    m_filters.mono = mono;
    if (m_mpv)
        applyFilters();
}

void MpvAudioEngine::setLevelVolume(bool level)
{
    if (m_levelVolume == level)
        return;
    m_levelVolume = level;
    m_filters.leveller = level;
    m_filters.levelGain = m_sentLevelGain = levelGain();
    if (m_mpv)
        applyFilters();
    applyVolume();
}

void MpvAudioEngine::applyFilters()
{
    const QByteArray chain = m_filters.chain();
    if (chain == m_appliedChain)
        return;
    // libmpv keeps the filters of the list that stay as they were, with the audio they hold; a
    // leveller taken out or replaced drops the seconds it holds ahead (playing, libmpv then goes
    // back for them by itself; paused, it would skip them).
    const bool dropsLeveller = m_appliedChain.contains(AudioFilters::levellerLabel);
    if (m_client->set_property_string(m_mpv, "af", chain.constData()) < 0) {
        qCWarning(lcPlayback).noquote() << "libmpv refused the audio filters" << chain;
        return;
    }
    m_appliedChain = chain;
    if (dropsLeveller && m_load == Load::loaded && !m_pendingSeek && !m_endReached)
        seek(position());
}

bool MpvAudioEngine::commandLeveller(const char* option, const QByteArray& value)
{
    const char* args[] = {"af-command", AudioFilters::levellerLabel, option, value.constData(), nullptr};
    return m_client->command(m_mpv, args) >= 0;
}

double MpvAudioEngine::levelGain() const
{
    return m_levelVolume ? std::max(m_volume, 1.0) : 1.0;
}

void MpvAudioEngine::syncLeveller()
{
    // A chain libmpv built anew from the list (for a source of another format) starts with the
    // target the list has.
    if (m_filters.leveller && m_sentLevelGain != m_filters.levelGain)
        commandLeveller("r", AudioFilters::levellerTarget(m_sentLevelGain));
}

// libmpv's "volume" is a percentage on a cubic scale: its gain is (volume / 100)^3. The boosted
// factor 1.5 needs 114.5, within libmpv's default ceiling "volume-max" of 130 (a gain of 2.2).
void MpvAudioEngine::setVolume(double volume)
{
    m_volume = std::max(volume, 0.0);
    applyVolume();
}

void MpvAudioEngine::applyVolume()
{
    // With the leveller on, libmpv's volume, which comes after it, never goes above the source's
    // level: the rest raises the leveller's target, so the boost cannot push peaks past its limit.
    const double gain = levelGain();
    m_volumeLevel = 100.0 * std::cbrt(m_volume / gain);
    if (!m_mpv)
        return;
    m_client->set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &m_volumeLevel);
    if (m_filters.leveller && gain != m_sentLevelGain) {
        m_sentLevelGain = gain;
        // Taken in place by a running leveller; one that is not running yet is made with it.
        if (!commandLeveller("r", AudioFilters::levellerTarget(gain))) {
            m_filters.levelGain = gain;
            applyFilters();
        }
    }
}

double MpvAudioEngine::volume() const
{
    double level = m_volumeLevel;
    if (m_mpv && m_client->get_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &level) < 0)
        return 0;
    return std::pow(level / 100.0, 3);
}

void MpvAudioEngine::setSpeed(double speed)
{
    double factor = speed;
    if (m_mpv && m_client->set_property(m_mpv, "speed", MPV_FORMAT_DOUBLE, &factor) < 0)
        return;
    if (m_speed != speed) {
        m_speed = speed;
        emit speedChanged();
    }
}

AudioEngine::Position MpvAudioEngine::position() const
{
    if (m_pendingSeek)
        return *m_pendingSeek;
    if (!m_mpv || m_load != Load::loaded)
        return Position(0);
    // Whoever follows a report reads the position several times over, and each read holds libmpv's
    // core up for a moment: one read serves for a few milliseconds, or until libmpv says more.
    if (!m_timePosRead.isValid() || m_timePosRead.hasExpired(5)) {
        // Between a source's end and the next one's start there is no position: keep the last one.
        if (m_client->get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &m_timePos) < 0) {
            m_timePosRead.invalidate();
            return m_reached;
        }
        m_timePosRead.start();
    }
    return fromSeconds(m_silences.sourceTime(std::max(m_timePos, 0.0)));
}

void MpvAudioEngine::setPositionTicks(Position step, QList<Position> starts)
{
    m_tickStep = std::max<Position>(step, std::chrono::milliseconds(10));
    std::sort(starts.begin(), starts.end());
    m_tickStarts = std::move(starts);
    scheduleTick();
}

void MpvAudioEngine::scheduleTick()
{
    if (!m_mpv || !m_playing || m_load != Load::loaded) {
        m_ticker.stop();
        m_lastTick.reset();
        return;
    }
    const Position now = position();
    const auto later = std::upper_bound(m_tickStarts.cbegin(), m_tickStarts.cend(), now);
    const Position origin = later == m_tickStarts.cbegin() ? Position(0) : *std::prev(later);
    m_tickTarget = origin + ((now - origin) / m_tickStep + 1) * m_tickStep;
    if (later != m_tickStarts.cend())
        m_tickTarget = std::min(m_tickTarget, *later);
    waitForTick(now);
}

void MpvAudioEngine::waitForTick(Position now)
{
    using std::chrono::milliseconds;
    // A little after the mark, so that the position read then is past it.
    auto wait =
        std::chrono::ceil<milliseconds>((m_tickTarget - now) / std::max(m_speed, 0.01)) + milliseconds(2);
    // A position that has not moved since the last look is loading or waiting for the network.
    if (m_lastTick == now)
        wait = std::max<milliseconds>(wait, milliseconds(250));
    m_lastTick = now;
    m_ticker.start(wait);
}

void MpvAudioEngine::tick()
{
    const Position now = position();
    if (!m_pendingSeek)
        m_reached = now;
    // libmpv moves its position in steps of the audio it hands on: it may not be there yet.
    if (now < m_tickTarget) {
        waitForTick(now);
        return;
    }
    emit positionChanged();
}

void MpvAudioEngine::release()
{
    m_released = true;
    if (!m_mpv)
        return;
    m_client->set_wakeup_callback(m_mpv, nullptr, nullptr);
    m_client->terminate_destroy(m_mpv);
    m_mpv = nullptr;
    m_load = Load::none;
    m_duration.reset();
    m_pendingSeek.reset();
    m_seekToEnd = false;
    announceChange();
}

void MpvAudioEngine::announceChange()
{
    if (m_waiters.empty() || m_announceQueued)
        return;
    m_announceQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announceQueued = false;
            const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
            for (const std::coroutine_handle<> waiter : waiters)
                waiter.resume();
        },
        Qt::QueuedConnection);
}

void MpvAudioEngine::drainEvents()
{
    m_drainQueued = false;
    m_timePosRead.invalidate();
    bool any = false;
    while (m_mpv) {
        const mpv_event* event = m_client->wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        any = true;
        handleEvent(*event);
    }
    if (any)
        announceChange();
}

void MpvAudioEngine::handleEvent(const mpv_event& event)
{

    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_START_FILE:
        m_startedEntry = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        if (m_nextEntry >= 0 && m_startedEntry == m_nextEntry)
            adoptNext();
        break;
    case MPV_EVENT_FILE_LOADED:
        if (m_startedEntry == m_entry && m_load == Load::loading) {
            m_load = Load::loaded;
            m_advancing = false;
            m_endReached = false;
            double seconds = 0;
            if (m_client->get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0)
                m_duration = fromSeconds(seconds);
            readMarks();
            emit durationChanged();
            emit positionChanged();
        }
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<const mpv_event_log_message*>(event.data);
        // Depending on when the output fails, libmpv ends the file with its own error or as if it
        // had ended: its message says which.
        if (std::string_view(message->prefix) == "ao" &&
            std::string_view(message->text).starts_with("Failed to initialize audio driver"))
            m_audioOutputFailed = true;
        if (std::string_view(message->prefix) == "ffmpeg")
            if (const auto pause = SilenceTimeline::parseLogLine(message->text))
                m_silences.addPause(*pause);
        break;
    }
    case MPV_EVENT_SEEK:
        // Leaving the end: reaching it again is a new completion.
        if (m_load == Load::loaded && !m_seekToEnd)
            m_endReached = false;
        m_seekStarted = m_pendingSeek.has_value();
        break;
    case MPV_EVENT_PLAYBACK_RESTART: {
        syncLeveller();
        // Only the restart after the seek itself: a file's first restart may come after a seek was
        // asked for, before libmpv carried it out.
        if (m_pendingSeek && m_seekStarted) {
            // Paused, libmpv's position counts the audio it holds ready as not yet played: until
            // playback goes on, the position is the one sought.
            if (m_playing) {
                m_reached = *std::exchange(m_pendingSeek, std::nullopt);
                emit positionChanged();
            } else {
                m_seekLanded = true;
            }
        }
        // A seek that lands on the end may leave the end flag as it was, without a change to report.
        int reached = 0;
        if (m_client->get_property(m_mpv, "eof-reached", MPV_FORMAT_FLAG, &reached) >= 0)
            noteEnd(reached != 0);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->playlist_entry_id != m_entry)
            break;
        // A seek not carried out yet counts as reached.
        if (m_load == Load::loaded && m_pendingSeek)
            m_reached = std::max(m_reached, *m_pendingSeek);
        const bool early = end->reason == MPV_END_FILE_REASON_EOF && m_load == Load::loaded && endedEarly();
        if (m_nextEntry >= 0) {
            // The prepared source follows a source that played to its end: its start takes over. After
            // a failure libmpv goes on to it all the same, but it is not taken: the failure is reported
            // and the source loaded again in its place.
            if (end->reason == MPV_END_FILE_REASON_EOF && !early)
                break;
            m_nextEntry = -1;
        }
        if (m_load == Load::loading) {
            m_load = Load::failed;
            m_loadErrorCode =
                end->reason == MPV_END_FILE_REASON_ERROR ? end->error : MPV_ERROR_LOADING_FAILED;
            m_loadError = end->reason == MPV_END_FILE_REASON_ERROR ? errorText(end->error)
                                                                   : QStringLiteral("la carga se detuvo");
            // Nobody waits for a source that came by advancing: its failure is reported as it stands.
            if (std::exchange(m_advancing, false))
                emit failed(sourceFailure(m_source, m_loadErrorCode, m_loadError), Position(0));
        } else if (m_load == Load::loaded) {
            // The source was unloaded (a broken stream, or its end without keep-open).
            m_load = Load::none;
            m_duration.reset();
            m_pendingSeek.reset();
            m_seekToEnd = false;
            emit durationChanged();
            emit positionChanged();
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                emit failed(sourceFailure(m_source, end->error, errorText(end->error)), m_reached);
            else if (early)
                emit failed(sourceFailure(m_source, 0, earlyEnd()), m_reached);
            else if (end->reason == MPV_END_FILE_REASON_EOF && !m_endReached) {
                m_endReached = true;
                emit completed();
            }
        }
        break;
    }
    default:
        break;
    }
}

void MpvAudioEngine::handlePropertyChange(const mpv_event& event)
{
    const auto& property = *static_cast<const mpv_event_property*>(event.data);
    switch (event.reply_userdata) {
    case pauseFlag:
        setPlaying(!flagOf(property, true));
        break;
    case coreIdle:
        m_coreIdle = flagOf(property, true);
        break;
    case eofReached:
        noteEnd(flagOf(property, false));
        break;
    case durationSecs:
        if (m_load == Load::loaded) {
            const std::optional<double> seconds = doubleOf(property);
            m_duration = seconds ? std::optional<Position>(fromSeconds(*seconds)) : std::nullopt;
            emit durationChanged();
        }
        break;
    case speedFactor:
        if (const std::optional<double> factor = doubleOf(property); factor && *factor != m_speed) {
            m_speed = *factor;
            emit speedChanged();
        }
        break;
    default:
        break;
    }
}

void MpvAudioEngine::noteEnd(bool reached)
{
    // With a source prepared, the end is a move to it, reported when it starts.
    if (m_load != Load::loaded || m_nextEntry >= 0)
        return;
    reached = reached || m_seekToEnd;
    if (reached && !m_endReached) {
        m_endReached = true;
        m_reached = std::max(m_reached, position());
        if (endedEarly()) {
            // What looks like the end of a stream well before its length is a connection that closed.
            emit failed(sourceFailure(m_source, 0, earlyEnd()), m_reached);
            return;
        }
        emit completed();
    } else if (!reached) {
        m_endReached = false;
    }
}

bool MpvAudioEngine::endedEarly() const
{
    // Without a position past the start (an output faster than real time reports none), there is
    // nothing to judge by.
    if (!m_network || m_seekToEnd || !m_duration || m_reached <= Position(0))
        return false;
    // A length read from a stream's size is an estimate: allow for it.
    const Position slack = std::max<Position>(std::chrono::seconds(2), *m_duration * 3 / 100);
    return m_reached + slack < *m_duration;
}

void MpvAudioEngine::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged();
}
