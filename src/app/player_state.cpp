#include "app/player_state.h"

PlayerState PlayerState::copyWith(std::optional<bool> isExpanded, std::optional<int> sleepTimerMinutes,
                                  std::optional<std::chrono::seconds> sleepTimerRemaining,
                                  bool clearTimer) const
{
    PlayerState copy = *this;
    if (isExpanded)
        copy.m_isExpanded = *isExpanded;
    if (sleepTimerMinutes)
        copy.m_sleepTimerMinutes = *sleepTimerMinutes;
    if (clearTimer)
        copy.m_sleepTimerRemaining.reset();
    else if (sleepTimerRemaining)
        copy.m_sleepTimerRemaining = sleepTimerRemaining;
    return copy;
}
