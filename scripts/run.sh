#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
if [ -x "$root/build/quarnel" ]; then
  exec "$root/build/quarnel" "$@"
fi
echo "Built the engine; the program window is not part of this build yet."
