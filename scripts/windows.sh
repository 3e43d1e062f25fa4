#!/usr/bin/env bash
# Cross-builds the engine and its tests for 64-bit Windows with MinGW-w64 and runs the tests under
# wine, in a wine folder of their own inside the build folder (made on the first run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="$root/build-windows"
wine=/usr/lib/wine/wine64
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQUARNEL_ENGINE_ONLY=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  -DQUARNEL_WERROR="${QUARNEL_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export WINEPREFIX="$build/wine" WINEDEBUG=-all
"$wine" "$build/tests/engine/engine_tests.exe"
