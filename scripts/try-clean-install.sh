#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package into a clean Debian 12 root made by mmdebstrap, as a user's machine would
# get it, starts the installed app there, and renders every screen there with the screenshot tool, so
# that a library or QML module the package forgot fails here. Needs root and Debian's package mirror.
# Usage: bash scripts/try-clean-install.sh [OUT_DIR]   (the screenshots go to OUT_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORA_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/clean-install}")
bash "$root/scripts/setup.sh" mmdebstrap
bash "$root/scripts/package.sh" >/dev/null
deb=$(ls "$build"/quillora_*.deb | head -n 1)
mkdir -p "$out"
log="$out/run.log"

# The tool prints Qt's and QML's warnings, read below for modules or files not found. The
# screenshot tool links Qt Test besides what the app needs: the one package added for it.
mmdebstrap --variant=apt --quiet bookworm "$out/root" http://deb.debian.org/debian \
    --customize-hook="copy-in $deb /tmp" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb")" \
    --customize-hook="copy-in $build/tools/screenshots/screenshots /usr/local/bin" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q libqt6test6' \
    --customize-hook='chroot "$1" sh -c "QT_QPA_PLATFORM=offscreen quillora --version"' \
    --customize-hook='chroot "$1" sh -c "mkdir -p /tmp/shots && HOME=/tmp QT_QPA_PLATFORM=offscreen screenshots /tmp/shots" >'"$log"' 2>&1' \
    --customize-hook="sync-out /tmp/shots $out"
if grep -E "is not installed|module .* not found|No such file|failed to load|not a type|did not load" "$log"; then
    echo "The clean install lacks something: $log" >&2
    exit 1
fi
rm -rf "$out/root"
echo "Every screen rendered in a clean Debian 12 root: $out"
