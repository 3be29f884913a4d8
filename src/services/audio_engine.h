// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "records/chapter_mark.h"
#include "records/failure.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// The audio engine the playback service drives: one source at a time, transport controls, and the
// live values (position, playing flag, duration, speed) with a change signal for each. Positions are
// in microseconds from the start of the loaded source.
class AudioEngine : public QObject {
    Q_OBJECT

public:
    using Position = std::chrono::microseconds;

    using QObject::QObject;
    ~AudioEngine() override = default;

    // Replaces the current source with `source` (a file URI or a network address). Completes once it is
    // loaded; fails with a Failure describing the problem when it cannot be loaded (of the kinds
    // failed() gives), or when another source replaced it before it finished loading. Does not change
    // the playing flag.
    virtual QCoro::Task<> setSource(QUrl source) = 0;
    // Prepares `source` to follow the loaded one: when the loaded source ends, the engine goes on with
    // it without a gap, reports advanced() instead of completed(), and keeps playing. An empty address
    // drops what was prepared. A new setSource drops it too.
    virtual void setNextSource(QUrl source) = 0;

    // Asks for playback of the loaded source and completes as soon as it is playing (or at once when
    // there is nothing to play: no source, or already at its end).
    virtual QCoro::Task<> play() = 0;
    // Stops output and keeps the position.
    virtual void pause() = 0;
    // Moves within the loaded source; playback continues from there. A position past the end goes to
    // the end and reports completion when playing.
    virtual void seek(Position position) = 0;
    // A factor on the amplitude: 0 is silence, 1 the source's own level, 0.5 half of it (-6 dB);
    // above 1 amplifies.
    virtual void setVolume(double volume) = 0;
    // A factor of the normal speed, applied with pitch correction and kept for later sources.
    virtual void setSpeed(double speed) = 0;
    // Shortens the long pauses of what plays, now and for later sources; positions and the length
    // stay those of the source.
    virtual void setSkipSilence(bool skip) = 0;
    // Evens out the loudness of what plays, now and for later sources: quiet recordings raised, loud
    // ones lowered, the peaks kept under full scale. A volume above 1 raises the level it aims at,
    // under the same peak limit.
    virtual void setLevelVolume(bool level) = 0;
    // Plays both channels mixed into each ear, now and for later sources.
    virtual void setMono(bool mono) = 0;
    // While playing, positionChanged() comes each time the position passes one of `starts` or a
    // multiple of `step` counted from the latest start behind it (from 0 before the first), rather than
    // at every move; jumps are reported at once all the same. An engine that reports on a schedule of
    // its own keeps to it.
    virtual void setPositionTicks(Position step, QList<Position> starts)
    {
        Q_UNUSED(step);
        Q_UNUSED(starts);
    }

    // The live position, including the time played since the last change signal; 0 without a source.
    virtual Position position() const = 0;
    // Whether playback is requested (it stays set when a source plays to its end).
    virtual bool playing() const = 0;
    // The length of the loaded source, none until it is known.
    virtual std::optional<Position> duration() const = 0;
    virtual double speed() const = 0;
    // The chapter marks of the loaded source, by their start; empty when it has none.
    virtual QList<ChapterMark> chapterMarks() const = 0;

    // Frees the engine; afterwards loads fail and every other request does nothing.
    virtual void release() = 0;

signals:
    void positionChanged();
    void playingChanged();
    void durationChanged();
    void speedChanged();
    // The loaded source has played to its end.
    void completed();
    // The loaded source played to its end and the prepared one took its place: it loads, and plays from
    // its start. A prepared source that then fails to load reports failed() at position 0.
    void advanced();
    // The chapter marks of the loaded source were read.
    void marksChanged();
    // The loaded source stopped playing on an error after reaching `reached`; it is no longer loaded.
    // The failure's kind tells what happened: NoConnection for a stream cut by the network, FileSystem
    // for a local file that cannot be read or decoded, Playback for an audio output that cannot open.
    void failed(const Failure& failure, AudioEngine::Position reached);
};
