#!/usr/bin/env bash
# What the benchmarks need beyond the build: tools that make their inputs and the programs they
# compare against. Idempotent, like setup.sh.
set -euo pipefail
bash "$(dirname "$0")/setup.sh" ffmpeg mpv curl
