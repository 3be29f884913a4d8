#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and makes the Debian package build/quillora_<version>_<arch>.deb
# (or in $QUILLORA_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORA_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$build"
cpack -G DEB
