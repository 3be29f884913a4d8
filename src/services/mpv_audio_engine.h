// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/failure.h"
#include "services/audio_engine.h"
#include "services/audio_filters.h"
#include "services/silence_timeline.h"

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QTimer>
#include <atomic>
#include <coroutine>
#include <cstdint>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct MpvClient;

// The audio engine on libmpv. libmpv runs its own threads; its wake-up callback only posts a queued
// call, and every event and property change is handled here on the thread that owns this object.
// A source stays loaded when it has played to its end, so its position and a seek back stay valid.
// libmpv itself is loaded and started by the first load, off the app's first frame.
class MpvAudioEngine : public AudioEngine {
    Q_OBJECT

public:
    // `audioOutput` is libmpv's "ao" (empty for the platform default; "null" plays without a device);
    // `outputOptions` are further libmpv options by name, such as the file "ao=pcm" writes to;
    // `library` the libmpv to load (empty for the system's).
    explicit MpvAudioEngine(const QString& audioOutput = {}, const QMap<QString, QString>& outputOptions = {},
                            const QString& library = {}, QObject* parent = nullptr);
    ~MpvAudioEngine() override;

    QCoro::Task<> setSource(QUrl source) override;
    void setNextSource(QUrl source) override;
    QCoro::Task<> play() override;
    void pause() override;
    void seek(Position position) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;
    void setSkipSilence(bool skip) override;
    void setLevelVolume(bool level) override;
    void setMono(bool mono) override;
    void setPositionTicks(Position step, QList<Position> starts) override;

    Position position() const override;
    bool playing() const override { return m_playing; }
    std::optional<Position> duration() const override { return m_duration; }
    double speed() const override { return m_speed; }
    QList<ChapterMark> chapterMarks() const override { return m_marks; }
    // libmpv's own amplitude factor (see setVolume); while levelling, the part above 1 goes to the
    // leveller instead.
    double volume() const;

    void release() override;

private:
    // Suspends a request until the engine's state may have changed. Waiting requests are resumed from
    // the event loop, never from inside event handling, and never after the engine is gone.
    struct Change {
        MpvAudioEngine& engine;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { engine.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Change nextChange() { return Change{*this}; }
    void announceChange();

    enum class Load { none, loading, loaded, failed };

    static void wakeUp(void* context);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handlePropertyChange(const mpv_event& event);
    // Loads and starts libmpv unless it runs or was released; false when it cannot run. Throws Failure
    // when the library cannot be loaded.
    bool start();
    Failure sourceFailure(const QUrl& source, int error, const QString& detail) const;
    QString errorText(int error) const;
    void setPlaying(bool playing);
    // Whether libmpv can carry out a seek to `position` in the loaded source.
    bool canSeekTo(Position position) const;
    // Whether a network source reported its end well before its length.
    bool endedEarly() const;
    // Follows libmpv's end-of-source flag; reaching the end is announced once.
    void noteEnd(bool reached);
    bool playbackStarted() const;
    // A new source starts loading: nothing known of the last one holds.
    void beginSource(const QUrl& source);
    // The prepared source has started in place of the loaded one.
    void adoptNext();
    void readMarks();
    // Sets libmpv's "af" to m_filters when it changed; what a leveller taken out held is played
    // again from the position.
    void applyFilters();
    // Sends the running leveller one of its options; false when libmpv has none running to take it.
    bool commandLeveller(const char* option, const QByteArray& value);
    // The volume split between libmpv's volume and the leveller's target, applied.
    void applyVolume();
    // The factor on the leveller's target: the volume above 1 while levelling.
    double levelGain() const;
    // Sends the running leveller the target in force when the list has another.
    void syncLeveller();
    // Sets the ticker for the next position to report while playing; stops it otherwise.
    void scheduleTick();
    void waitForTick(Position now);
    void tick();

    const QString m_audioOutput;
    const QMap<QString, QString> m_outputOptions;
    const QString m_library;
    const MpvClient* m_client = nullptr;
    mpv_handle* m_mpv = nullptr;
    bool m_released = false;
    // libmpv's own volume level, kept for a start that comes later, and the amplitude asked for.
    double m_volumeLevel = 100.0;
    double m_volume = 1.0;
    bool m_levelVolume = false;
    // The filters given to libmpv, the list as libmpv has it, and the factor on the leveller's
    // target in force (sent to the running leveller, which may be more recent than the list's).
    AudioFilters m_filters;
    QByteArray m_appliedChain;
    double m_sentLevelGain = 1.0;
    SilenceTimeline m_silences;
    std::atomic_bool m_drainQueued = false;
    std::vector<std::coroutine_handle<>> m_waiters;
    bool m_announceQueued = false;

    // The source last handed to libmpv, by its playlist entry id, and how its load went.
    std::int64_t m_entry = -1;
    std::int64_t m_startedEntry = -1;
    quint64 m_sourceGeneration = 0;
    Load m_load = Load::none;
    QString m_loadError;
    int m_loadErrorCode = 0;
    // The source prepared to follow (by its playlist entry id, -1 for none), and whether the source
    // loading now came that way, with nobody waiting for its load.
    std::int64_t m_nextEntry = -1;
    QUrl m_nextSource;
    bool m_advancing = false;
    // libmpv said, while the current source loaded or played, that the audio output did not open.
    bool m_audioOutputFailed = false;
    QList<ChapterMark> m_marks;

    // libmpv reports its position many times a second; it is read when a tick asks for it instead.
    Position m_tickStep = std::chrono::seconds(1);
    QList<Position> m_tickStarts;
    QTimer m_ticker;
    // The position the ticker waits for, and the one it saw last.
    Position m_tickTarget{0};
    std::optional<Position> m_lastTick;

    bool m_playing = false;
    bool m_coreIdle = true;
    bool m_endReached = false;
    std::optional<Position> m_duration;
    // The last position libmpv reported for the loaded source, the source, and whether it came from
    // the network.
    Position m_reached{0};
    // libmpv's position last read, in seconds, and when.
    mutable double m_timePos = 0;
    mutable QElapsedTimer m_timePosRead;
    QUrl m_source;
    bool m_network = false;
    double m_speed = 1.0;
    // The target of a seek libmpv has not carried out yet; its own position lags until it has.
    std::optional<Position> m_pendingSeek;
    // Whether libmpv has begun that seek, and whether it has carried it out while paused.
    bool m_seekStarted = false;
    bool m_seekLanded = false;
    // The last seek asked for the end of the source or a point past it. Paused, libmpv may never
    // raise its end flag for such a seek, so the end counts as reached from the request on.
    bool m_seekToEnd = false;
};
