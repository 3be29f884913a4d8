#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang++ in build-fuzz/ and runs each one for a short time on its
# seed corpus (QUILLORA_FUZZ_SECONDS, 30 s by default). A crash, a hang, a leak or a sanitizer report
# fails the run; libFuzzer keeps the input that caused it in build-fuzz/artifacts/.
#   scripts/fuzz.sh                      every target
#   scripts/fuzz.sh fuzz_archive_files   only the targets named
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${QUILLORA_FUZZ_SECONDS:-30}

# The fuzz build alone needs clang and libFuzzer's runtime.
bash "$root/scripts/setup.sh" clang libclang-rt-14-dev

CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLORA_BUILD_FUZZ=ON -DQUILLORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_all --parallel "$(nproc)"

fixtures=$root/tests/fixtures/real-api
seeds=$root/fuzz/seeds
# Each target with the folders its seeds come from.
declare -A corpora=(
    [fuzz_storage_json]="$seeds/storage_json"
    [fuzz_playback_progress]="$seeds/playback_progress"
    [fuzz_librivox_json]="$fixtures/librivox $seeds/librivox_json"
    [fuzz_archive_json]="$fixtures/archive"
    [fuzz_archive_files]="$fixtures/archive $seeds/archive_files"
    [fuzz_scanned_books]="$seeds/scanned_books"
    [fuzz_cue_sheet]="$seeds/cue_sheet"
    [fuzz_http_headers]="$seeds/http_headers"
    [fuzz_chapter_file_name]="$seeds/chapter_file_name"
    [fuzz_preferences_import]="$root/tests/fixtures/preferences $seeds/preferences_import"
    [fuzz_device_tags]="$seeds/device_tags"
)
# Each target reads JSON, but for those named here.
declare -A dictionaries=([fuzz_cue_sheet]="$root/fuzz/cue.dict" [fuzz_http_headers]="$root/fuzz/http.dict"
    [fuzz_chapter_file_name]="$root/fuzz/url.dict" [fuzz_preferences_import]="$root/fuzz/preferences.dict"
    [fuzz_device_tags]="$root/fuzz/tags.dict")
targets=("$@")
((${#targets[@]})) || targets=(fuzz_storage_json fuzz_playback_progress fuzz_librivox_json fuzz_archive_json
    fuzz_archive_files fuzz_scanned_books fuzz_cue_sheet fuzz_http_headers fuzz_chapter_file_name
    fuzz_preferences_import fuzz_device_tags)

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build/artifacts" "$build/logs"
failed=0
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    log=$build/logs/$target.log
    # shellcheck disable=SC2086 # the seed folders are a list
    dictionary=${dictionaries[$target]:-$root/fuzz/json.dict}
    if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -dict="$dictionary" -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
        "$corpus" ${corpora[$target]} >"$log" 2>&1; then
        echo "$target: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
    else
        echo "$target: FAILED (log: $log)"
        tail -n 60 "$log"
        failed=1
    fi
done
exit $failed
