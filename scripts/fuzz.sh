#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz/ (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) on its corpus
# build-fuzz/corpus/NAME, which grows from run to run; the seeds that scripts/fuzz-seeds.sh makes
# from the sample market are read too. Prints per target the executions and seconds, and fails
# when a target finds a crash, a leak, a timeout or runs out of memory, naming the file that
# reproduces it: `build-fuzz/fuzz/NAME_fuzz FILE` runs that input again. The seeds are made again
# when scripts/fuzz-seeds.sh is newer than them. FUZZ_TARGETS="a b" runs only those targets (names
# without _fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

scripts/install-deps.sh clang
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset fuzz "${launcher[@]}" >/dev/null
cmake --build --preset fuzz

build=build-fuzz
if [[ ! -d $build/seeds || scripts/fuzz-seeds.sh -nt $build/seeds ]]; then
  scripts/fuzz-seeds.sh "$build/seeds" "$build/korvane-cli"
fi

# The targets make their scratch folders here; one that stops on a finding leaves its own behind.
export TMPDIR=$PWD/$build/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR" "$build/logs"
export UBSAN_OPTIONS=print_stacktrace=1

selected=()
if [[ -n ${FUZZ_TARGETS:-} ]]; then
  for name in $FUZZ_TARGETS; do selected+=("$build/fuzz/${name}_fuzz"); done
else
  selected=("$build"/fuzz/*_fuzz)
fi

findings=()
printf '%-20s %12s %8s  %s\n' target executions seconds result
for binary in "${selected[@]}"; do
  name=$(basename "$binary")
  short=${name%_fuzz}
  if [[ ! -x $binary ]]; then
    echo "scripts/fuzz.sh: no fuzz target $binary" >&2
    exit 2
  fi
  corpus=$build/corpus/$short
  artifacts=$build/findings/$name
  log=$build/logs/$name.log
  mkdir -p "$corpus" "$artifacts"
  extra=()
  if [[ -f fuzz/$name.dict ]]; then extra+=("-dict=fuzz/$name.dict"); fi
  if [[ -d $build/seeds/$short ]]; then extra+=("$build/seeds/$short"); fi
  start=$SECONDS
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "${extra[@]}" >"$log" 2>&1; then
    result="nothing found"
  else
    reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    result="FOUND: ${reproducer:-see $log} (log: $log)"
    findings+=("$name")
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-20s %12s %8s  %s\n' "$short" "${executions:-?}" "$((SECONDS - start))" "$result"
done

if ((${#findings[@]})); then
  echo "Findings in: ${findings[*]}. Run one again: build-fuzz/fuzz/NAME_fuzz FILE" >&2
  exit 1
fi
