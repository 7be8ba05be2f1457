#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with the address and undefined-behaviour sanitizers
# (clang, its own build folder) and runs each for the given seconds on a copy of its seed corpus
# (tests/fuzz/corpus/<target>). Prints the inputs each target ran and fails when one crashed.
#
#   scripts/fuzz.sh [seconds]          60 seconds a target by default
#
#   NIVRA_FUZZ_BUILD_DIR   the build folder (build-fuzz)
#   NIVRA_FUZZ_JOBS        compile jobs (nproc)
#   NIVRA_FUZZ_PARALLEL    targets run side by side (1)
#   NIVRA_FUZZ_TARGETS     a space-separated subset, e.g. "subtitles comment"
#   NIVRA_FUZZ_WERROR      OFF lets warnings pass (ON by default, as in CI)
#   NIVRA_DEPS_READY=1     skips scripts/setup-deps.sh (scripts/test.sh has run it already)
#
# A crash leaves its input in <build folder>/runs/<target>/ (crash-*, leak-*, timeout-*, oom-*);
# replay it with <build folder>/tests/fuzz/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${1:-60}"
if ! [[ "$SECONDS_PER_TARGET" =~ ^[0-9]+$ ]] || [ "$SECONDS_PER_TARGET" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [seconds per target, at least 1]" >&2
  exit 2
fi

if [ "${NIVRA_DEPS_READY:-0}" != 1 ]; then
  scripts/setup-deps.sh
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing (scripts/setup-deps.sh installs clang and libclang-rt-dev)" >&2
  exit 1
fi

BUILD_DIR="${NIVRA_FUZZ_BUILD_DIR:-build-fuzz}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/nivra-ccache}"
configure_args="-DNIVRA_FUZZ=ON -DNIVRA_WERROR=${NIVRA_FUZZ_WERROR:-ON} -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug"
args_file="$BUILD_DIR/.nivra-configure-args"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ ! -f "$args_file" ] || [ "$(cat "$args_file")" != "$configure_args" ]; then
  cmake --fresh -S . -B "$BUILD_DIR" -G Ninja $configure_args
  echo "$configure_args" > "$args_file"
fi
cmake --build "$BUILD_DIR" --parallel "${NIVRA_FUZZ_JOBS:-$(nproc)}"

if [ -n "${NIVRA_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<< "$NIVRA_FUZZ_TARGETS"
else
  mapfile -t targets < "$BUILD_DIR/fuzz-targets.txt"
fi

# Readable stacks: the sanitizers look for llvm-symbolizer on the PATH.
if ! command -v llvm-symbolizer >/dev/null 2>&1; then
  for s in /usr/lib/llvm-*/bin/llvm-symbolizer; do
    if [ -x "$s" ]; then
      export ASAN_SYMBOLIZER_PATH="$s"
      break
    fi
  done
fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export LC_ALL=C.UTF-8 NIVRA_SERVER_ORIGIN=

RUNS_DIR="$BUILD_DIR/runs"
run_target() {
  local name="$1"
  local dir="$RUNS_DIR/$name"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  if [ -d "tests/fuzz/corpus/$name" ]; then
    cp -R "tests/fuzz/corpus/$name/." "$dir/corpus/"
  fi
  # -timeout: an input that takes 20 s is a hang worth reporting; -rss_limit_mb: one that needs
  # 2 GB is a runaway allocation.
  local status=0
  "$BUILD_DIR/tests/fuzz/fuzz_$name" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
    -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$dir/" "$dir/corpus" > "$dir/log.txt" 2>&1 || status=$?
  echo "$status" > "$dir/status"
}

echo "fuzz.sh: ${#targets[@]} targets, ${SECONDS_PER_TARGET} s each, ${NIVRA_FUZZ_PARALLEL:-1} at a time"
running=0
for name in "${targets[@]}"; do
  if [ ! -x "$BUILD_DIR/tests/fuzz/fuzz_$name" ]; then
    echo "fuzz.sh: no target fuzz_$name" >&2
    exit 1
  fi
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "${NIVRA_FUZZ_PARALLEL:-1}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=()
printf '%-18s %12s  %s\n' target runs result
for name in "${targets[@]}"; do
  dir="$RUNS_DIR/$name"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | tail -1 | grep -o '[0-9]*$' || true)"
  status="$(cat "$dir/status" 2>/dev/null || echo 1)"
  artifacts="$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)"
  if [ "$status" = 0 ] && [ -z "$artifacts" ]; then
    printf '%-18s %12s  %s\n' "$name" "${runs:-?}" ok
  else
    printf '%-18s %12s  %s\n' "$name" "${runs:-?}" "FAILED (exit $status) ${artifacts//$'\n'/ }"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo
    echo "---- $name: the end of $RUNS_DIR/$name/log.txt"
    tail -n 60 "$RUNS_DIR/$name/log.txt"
  done
  echo
  echo "fuzz.sh: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: every target ran ${SECONDS_PER_TARGET} s without a crash"
