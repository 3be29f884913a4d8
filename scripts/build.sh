#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Quillora into build/ (or $QUILLORA_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
