#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The Quillora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs them.
# Any sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
export QUILLORA_BUILD_DIR=${QUILLORA_ASAN_BUILD_DIR:-$root/build-asan}
CMAKE_BUILD_TYPE=Debug bash "$root/scripts/build.sh" -DQUILLORA_SANITIZE=ON
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
asan_options="halt_on_error=1:abort_on_error=1:suppressions=$root/scripts/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/sanitizers/ubsan.supp"
cd "$QUILLORA_BUILD_DIR"
ctest_args=(--output-on-failure --parallel "$(nproc)" --timeout 600)
status=0
ASAN_OPTIONS="$asan_options:detect_leaks=1" ctest "${ctest_args[@]}" --label-exclude screen || status=1
# The screen tests end with the QML engine, the scene graph and requests still in flight: Qt 6.4
# keeps scene-graph textures and engine data past the window, and coroutines waiting on a reply or
# a load that teardown abandons are never resumed. Leak checking there would report only teardown,
# so it runs for the service tests above; memory errors and undefined behaviour still fail here.
ASAN_OPTIONS="$asan_options:detect_leaks=0" ctest "${ctest_args[@]}" --label-regex screen || status=1
exit "$status"
