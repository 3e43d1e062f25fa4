#!/usr/bin/env bash
# Configures and builds the project in build/ (Release).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_WERROR="${QUARNEL_WERROR:-OFF}" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
