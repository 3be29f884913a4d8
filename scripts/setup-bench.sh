#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What the benchmarks need beyond the build: tools that make their inputs and the programs they
# compare against, the X server (with Mesa's software OpenGL) that start-up and playback are measured
# on, watched through xcb, and stress-ng, which loads every core while a benchmark runs beside it.
# Idempotent, like setup.sh.
set -euo pipefail
bash "$(dirname "$0")/setup.sh" ffmpeg mpv curl stress-ng xvfb libgl1-mesa-dri libxcb1-dev
