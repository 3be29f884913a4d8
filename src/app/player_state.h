#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

// What the player screen shows of the player: the expanded flag and the sleep timer's countdown.
class PlayerState {
    Q_GADGET
    QML_VALUE_TYPE(playerState)
    Q_PROPERTY(bool isExpanded READ isExpanded)
    Q_PROPERTY(int sleepTimerMinutes READ sleepTimerMinutes)
    // Seconds left before playback pauses; -1 when no sleep timer runs.
    Q_PROPERTY(int sleepTimerRemaining READ sleepTimerRemainingSecs)

public:
    PlayerState() = default;

    bool isExpanded() const { return m_isExpanded; }
    int sleepTimerMinutes() const { return m_sleepTimerMinutes; }
    std::optional<std::chrono::seconds> sleepTimerRemaining() const { return m_sleepTimerRemaining; }
    int sleepTimerRemainingSecs() const
    {
        return m_sleepTimerRemaining ? int(m_sleepTimerRemaining->count()) : -1;
    }

    // A copy with the given fields replaced. The remaining time is emptied only by `clearTimer`, which
    // wins over a given `sleepTimerRemaining`.
    PlayerState copyWith(std::optional<bool> isExpanded = std::nullopt,
                         std::optional<int> sleepTimerMinutes = std::nullopt,
                         std::optional<std::chrono::seconds> sleepTimerRemaining = std::nullopt,
                         bool clearTimer = false) const;

private:
    bool m_isExpanded = false;
    int m_sleepTimerMinutes = 0;
    std::optional<std::chrono::seconds> m_sleepTimerRemaining;
};
