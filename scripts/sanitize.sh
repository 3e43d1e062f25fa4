#!/usr/bin/env bash
# Builds the program and all its tests with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them, the window tests included (on the offscreen platform).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON \
  -DQUARNEL_ENGINE_ONLY=OFF -DQUARNEL_WERROR="${QUARNEL_WERROR:-OFF}" >/dev/null
cmake --build "$root/build-sanitize" -j"$(nproc)"
cd "$root/build-sanitize"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)"
