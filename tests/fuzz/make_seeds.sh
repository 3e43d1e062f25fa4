#!/usr/bin/env bash
# Writes the seeds of the targets that read their input as choices (erode, faults, log): a few
# dozen inputs of random bytes, from a few bytes to several hundred, so that the first runs already
# reach the later choices (long settings, files, many operations) that a short input leaves at
# their lowest. The same bytes every time. The conversions' seeds are texts written by hand.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
RANDOM=20261222
for target in erode faults log; do
  mkdir -p "$here/corpus/$target"
  for n in $(seq -w 1 30); do
    length=$(( (10#$n * 10#$n * 7) % 600 + 8 ))
    bytes=""
    for ((i = 0; i < length; i++)); do printf -v hex '\\x%02x' $((RANDOM % 256)); bytes+=$hex; done
    printf '%b' "$bytes" >"$here/corpus/$target/seed-$n"
  done
done
