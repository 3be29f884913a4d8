// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoroTask>
#include <QStringList>

class LocalLibraryService;
class Notices;
class Player;

// Opens what the user names when launching the app: audio files or a folder become one device book,
// which plays at once. Paths that give no audio are reported as notices, never thrown.
class PathOpener {
public:
    PathOpener(LocalLibraryService& library, Player& player, Notices& notices);

    // Whether the book `paths` make plays (none make nothing); what fails goes to the notices. May be
    // left unawaited.
    QCoro::Task<bool> open(QStringList paths);

private:
    QCoro::Task<> play(QStringList paths);

    LocalLibraryService& m_library;
    Player& m_player;
    Notices& m_notices;
};
