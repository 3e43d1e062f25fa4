#!/usr/bin/env bash
# Builds the program and saves a picture of every window into docs/ (offscreen, no display needed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARNEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target shoot_windows
QT_QPA_PLATFORM=offscreen "$build/shoot_windows" "$root/docs"
echo "Pictures saved in $root/docs"
