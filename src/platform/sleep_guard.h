// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop.h"

#include <QObject>
#include <memory>

class Player;

// Holds the sleep inhibitor exactly while the player plays: a pause, the sleep timer and the end of
// the book let the computer suspend again.
class SleepGuard : public QObject {
    Q_OBJECT

public:
    SleepGuard(Player& player, std::unique_ptr<SleepInhibitor> inhibitor, QObject* parent = nullptr);

private:
    Player& m_player;
    std::unique_ptr<SleepInhibitor> m_inhibitor;
};
