// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A scripted audio engine and a clock the test moves, for playback tests that need exact positions,
// load outcomes and times.

#include "records/failure.h"
#include "services/audio_engine.h"
#include "services/clock.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

// An engine whose loads succeed or fail on demand and whose position the test sets. Every request is
// written to `calls`, e.g. "source https://a/1.mp3", "volume 0.75", "seek 125000ms", "play", "pause".
class ScriptedEngine : public AudioEngine {
    Q_OBJECT

public:
    QStringList calls;
    QSet<QString> failingSources;
    bool holdLoads = false;
    // The chapter marks each source reports once loaded, by address.
    QHash<QString, QList<ChapterMark>> marks;
    // The source prepared to follow the loaded one; empty when none.
    QUrl nextSource;

    QCoro::Task<> setSource(QUrl source) override
    {
        calls << "source " + source.toString();
        const int generation = ++m_generation;
        if (holdLoads)
            co_await qCoro(this, &ScriptedEngine::loadsReleased);
        if (generation != m_generation)
            throw Failure(Failure::Kind::Cancelled, QStringLiteral("replaced"));
        m_loaded = false;
        m_position = Position(0);
        m_source = source;
        nextSource.clear();
        if (failingSources.contains(source.toString()))
            throw Failure(Failure::Kind::Playback,
                          QStringLiteral("No se pudo cargar el audio ") + source.toString());
        m_loaded = true;
    }
    QCoro::Task<> play() override
    {
        calls << "play";
        setPlaying(true);
        co_return;
    }
    void pause() override
    {
        calls << "pause";
        setPlaying(false);
    }
    void seek(Position position) override
    {
        calls << QStringLiteral("seek %1ms")
                     .arg(std::chrono::duration_cast<std::chrono::milliseconds>(position).count());
        m_position = position;
    }
    void setNextSource(QUrl source) override { nextSource = source; }
    QList<ChapterMark> chapterMarks() const override
    {
        return m_loaded ? marks.value(m_source.toString()) : QList<ChapterMark>();
    }
    void setVolume(double volume) override { calls << "volume " + QString::number(volume); }
    void setSkipSilence(bool skip) override { calls << QStringLiteral("skip silence %1").arg(skip); }
    void setLevelVolume(bool level) override { calls << QStringLiteral("level volume %1").arg(level); }
    void setMono(bool mono) override { calls << QStringLiteral("mono %1").arg(mono); }
    void setSpeed(double speed) override
    {
        calls << "speed " + QString::number(speed);
        m_speed = speed;
        emit speedChanged();
    }
    Position position() const override { return m_position; }
    bool playing() const override { return m_playing; }
    std::optional<Position> duration() const override { return m_duration; }
    double speed() const override { return m_speed; }
    void release() override { calls << "release"; }

    void setPosition(Position position)
    {
        m_position = position;
        emit positionChanged();
    }
    void setDuration(std::optional<Position> duration)
    {
        m_duration = duration;
        emit durationChanged();
    }
    void releaseLoads() { emit loadsReleased(); }
    // The loaded source ends: the prepared one follows when there is one, else it completes.
    void finishSource()
    {
        if (nextSource.isEmpty()) {
            emit completed();
            return;
        }
        calls << "advanced to " + nextSource.toString();
        m_source = std::exchange(nextSource, QUrl());
        m_position = Position(0);
        emit advanced();
        emit positionChanged();
        if (!marks.value(m_source.toString()).isEmpty())
            emit marksChanged();
    }
    // The loaded source breaks after reaching `reached`, as a stream the network cuts.
    void breakSource(Position reached)
    {
        m_loaded = false;
        m_position = Position(0);
        emit failed(Failure(Failure::Kind::NoConnection, QStringLiteral("No se pudo cargar el audio."),
                            QStringLiteral("connection reset")),
                    reached);
    }
    bool loaded() const { return m_loaded; }

signals:
    void loadsReleased();

private:
    void setPlaying(bool playing)
    {
        m_playing = playing;
        emit playingChanged();
    }

    int m_generation = 0;
    QUrl m_source;
    bool m_loaded = false;
    bool m_playing = false;
    double m_speed = 1.0;
    Position m_position{0};
    std::optional<Position> m_duration;
};

// Both clocks of Clock, moved only by the test.
class TestClock {
public:
    Clock clock()
    {
        return {[state = m_state] { return state->steadyMs; }, [state = m_state] { return state->now; }};
    }
    void advance(std::chrono::milliseconds by)
    {
        m_state->steadyMs += by.count();
        m_state->now = m_state->now.addMSecs(by.count());
    }

private:
    struct State {
        qint64 steadyMs = 1'000'000;
        QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(21, 0));
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
