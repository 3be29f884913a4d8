// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The file of trusted certificate authorities the system keeps for programs that read one file (libmpv
// through FFmpeg's TLS); empty where the system has no such file and its TLS library asks the system's
// store itself (Windows, macOS).
QString systemCaBundle();
