#!/usr/bin/env bash
# Builds each named preset and runs all of its tests with ctest. Goes through every
# preset even when one fails, ends with each one's ctest summary, and exits non-zero
# if any build or test failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
status=0
summaries=()

for preset in "$@"; do
  log="build/ctest-$preset.log"
  mkdir -p build
  echo "== $preset: configure and build"
  if ! cmake --preset "$preset" >"build/configure-$preset.log" 2>&1; then
    cat "build/configure-$preset.log"
    echo "$preset: configure failed" >"$log"
    status=1
    continue
  fi
  if ! cmake --build --preset "$preset" -j "$jobs"; then
    echo "$preset: build failed" >"$log"
    status=1
    continue
  fi
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
done

for preset in "$@"; do
  log="build/ctest-$preset.log"
  echo
  echo "== $preset"
  # ctest's summary starts at its "% tests passed" line; a failed build left its own line.
  sed -n '/% tests passed/,$p' "$log" | grep . || cat "$log"
done
exit $status
