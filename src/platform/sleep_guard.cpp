// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sleep_guard.h"

#include "app/player.h"

SleepGuard::SleepGuard(Player& player, std::unique_ptr<SleepInhibitor> inhibitor, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_inhibitor(std::move(inhibitor))
{
    connect(&m_player, &Player::playingChanged, this, [this] { m_inhibitor->setHeld(m_player.playing()); });
    m_inhibitor->setHeld(m_player.playing());
}
