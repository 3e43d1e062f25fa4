#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
if [ ! -x "$root/build/quarnel" ]; then
  echo "build/ holds no program: it is configured with QUARNEL_ENGINE_ONLY=ON." >&2
  exit 1
fi
exec "$root/build/quarnel" "$@"
