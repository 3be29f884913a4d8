#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package into a clean Debian 12 root made by mmdebstrap, as a user's machine would
# get it, starts the installed app there, and renders every screen there with the screenshot tool, so
# that a library or QML module the package forgot fails here. Then it starts the installed app on an
# X display in that root and, as a user would, opens the player, adds a bookmark and exports the
# bookmarks through the file dialog (Qt's own: the root has no desktop), taking screenshots, and
# checks that the export landed in the Documents folder the dialog opened in. Needs root and
# Debian's package mirror.
# Usage: bash scripts/try-clean-install.sh [OUT_DIR]   (screenshots in OUT_DIR and OUT_DIR/export)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORA_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/clean-install}")
bash "$root/scripts/setup.sh" mmdebstrap
bash "$root/scripts/package.sh" >/dev/null
deb=$(ls "$build"/quillora_*.deb | head -n 1)
mkdir -p "$out"
log="$out/run.log"
# The book the export is tried with: one chapter in a folder, as a user's music folder holds it.
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=30" "$out/tone.wav"

# The tool prints Qt's and QML's warnings, read below for modules or files not found. The
# screenshot tool links Qt Test besides what the app needs: the one package added for it. The
# display, the pointer and the screenshots of the export take three more, none of them the app's.
mmdebstrap --variant=apt --quiet bookworm "$out/root" http://deb.debian.org/debian \
    --customize-hook="copy-in $deb /tmp" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb")" \
    --customize-hook="copy-in $build/tools/screenshots/screenshots /usr/local/bin" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q libqt6test6' \
    --customize-hook='chroot "$1" sh -c "QT_QPA_PLATFORM=offscreen quillora --version"' \
    --customize-hook='chroot "$1" sh -c "mkdir -p /tmp/shots && HOME=/tmp QT_QPA_PLATFORM=offscreen screenshots /tmp/shots" >'"$log"' 2>&1' \
    --customize-hook="sync-out /tmp/shots $out" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xdotool x11-apps' \
    --customize-hook='mkdir -p "$1/tmp/home/Libro de prueba"' \
    --customize-hook='cp '"'$out/tone.wav'"' "$1/tmp/home/Libro de prueba/01 Capitulo uno.wav"' \
    --customize-hook='cp '"'$root/scripts/clean-install/drive-export.sh'"' "$1/tmp/drive-export.sh"' \
    --customize-hook='chroot "$1" sh /tmp/drive-export.sh /tmp/export' \
    --customize-hook='mkdir -p "$1/tmp/home/Documents" && cp -r "$1/tmp/home/Documents" "$1/tmp/export/"' \
    --customize-hook="sync-out /tmp/export $out/export"
for picture in "$out"/export/*.xwd; do
    ffmpeg -loglevel error -y -i "$picture" "${picture%.xwd}.png" && rm "$picture"
done
if grep -E "is not installed|module .* not found|No such file|failed to load|not a type|did not load" \
    "$log" "$out/export/app.log"; then
    echo "The clean install lacks something: $log, $out/export/app.log" >&2
    exit 1
fi
exported="$out/export/Documents/Marcadores - Libro de prueba.txt"
if ! grep -q "Nota de prueba" "$exported" 2>/dev/null; then
    echo "The bookmarks were not exported to the Documents folder: see $out/export/*.png" >&2
    exit 1
fi
rm -rf "$out/root" "$out/tone.wav"
echo "Every screen rendered in a clean Debian 12 root: $out"
echo "The bookmarks were exported there through the file dialog: look at $out/export/4-export-dialog.png"
