#!/usr/bin/env bash
# Builds the engine's fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for a fixed time from a copy of its corpus in tests/fuzz/corpus/, as
# many at a time as there are cores. Fails when a target finds a crash or a broken invariant; the
# input that shows it is kept in build-fuzz/run/<target>/.
#
#   bash scripts/fuzz.sh [seconds per target, default 45] [target ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-45}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(conversions erode faults log)

bash "$root/scripts/deps.sh"
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_ENGINE_ONLY=ON -DQUARNEL_FUZZ=ON -DQUARNEL_WERROR="${QUARNEL_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target fuzz_targets -j"$(nproc)" >/dev/null

# Conversions read short texts; the other targets read files, settings and operations.
max_len() { [ "$1" = conversions ] && echo 256 || echo 1024; }

# One target: a fresh copy of its corpus (the committed one is never written), its own scratch
# folder, its output in run/<target>/output and its exit status in run/<target>/status.
fuzz_one() {
  local target="$1" dir="$build/run/$1" status=0
  mkdir -p "$dir/corpus" "$dir/tmp"
  cp -R "$root/tests/fuzz/corpus/$target/." "$dir/corpus/"
  TMPDIR="$dir/tmp" UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/fuzz_$target" "$dir/corpus" -max_total_time="$seconds" \
    -max_len="$(max_len "$target")" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/" >"$dir/output" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

rm -rf "$build/run"
echo "Fuzzing ${targets[*]} for ${seconds} s each, $(nproc) at a time"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  dir="$build/run/$target"
  status="$(cat "$dir/status" 2>/dev/null || echo missing)"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/output")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/output")
  if [ "$status" = 0 ]; then
    echo "fuzz_$target: ${runs:-?} runs, ${rate:-?} a second, nothing found"
  else
    failed=1
    echo "fuzz_$target FAILED (exit $status):"
    grep -E "INVARIANT BROKEN|ERROR:|runtime error|SUMMARY" "$dir/output" | head -n 5 | sed 's/^/  /'
    for input in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
      [ -e "$input" ] && echo "  input: $input (run it again: $build/tests/fuzz/fuzz_$target $input)"
    done
    echo "  output: $dir/output"
  fi
done
rm -rf "$build"/run/*/tmp
exit "$failed"
