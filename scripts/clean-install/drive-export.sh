#!/bin/sh
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs inside the clean root (see try-clean-export.sh): starts the installed app on an Xvfb display
# with the book in $HOME/Libro de prueba, opens the player from the mini player, adds a bookmark,
# opens the bookmark export and saves it, taking a screenshot (xwd) of each step into $1.
# The app is driven as a user would, by pointer and keyboard (xdotool), at the places these take in
# a 1152x720 window; the pauses only let a step's animation end before the next picture.
set -eu
out=$1
export HOME=/tmp/home DISPLAY=:99 XDG_RUNTIME_DIR=/tmp/run QUILLORA_AUDIO_OUTPUT=null
mkdir -p "$out" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

Xvfb :99 -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
quillora_pid=
stop() {
    [ -n "$quillora_pid" ] && kill "$quillora_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X99 ] && break; sleep 0.1; done

quillora --verbose "$HOME/Libro de prueba" >"$out/app.log" 2>&1 &
quillora_pid=$!
window=$(xdotool search --sync --onlyvisible --class Quillora | head -n 1)
xdotool windowmove "$window" 0 0 windowsize "$window" 1152 720
sleep 2
shot() { xwd -root -silent >"$out/$1.xwd"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 1.5; }

shot 1-home
click 391 688        # the mini player: the player opens
shot 2-player
click 1076 32        # "Añadir marcador"
xdotool type --delay 40 "Nota de prueba"
shot 3-bookmark-note
xdotool key Return   # saves the bookmark
sleep 1.5
click 1103 699       # "Exportar marcadores"
shot 4-export-dialog
click 812 533        # "Guardar": the file offered is saved
shot 5-exported
