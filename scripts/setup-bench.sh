#!/usr/bin/env bash
# What the benchmarks need beyond the build: tools that make their inputs and the programs they
# compare against, and the X server (with Mesa's software OpenGL) that start-up and playback are
# measured on, watched through xcb. Idempotent, like setup.sh.
set -euo pipefail
bash "$(dirname "$0")/setup.sh" ffmpeg mpv curl xvfb libgl1-mesa-dri libxcb1-dev
