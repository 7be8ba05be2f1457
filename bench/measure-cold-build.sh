#!/usr/bin/env bash
# Times a cold build of a source tree the way a small CI machine sees it: two cores, an empty
# compiler cache, a fresh build folder. Prints the seconds of the whole-tree build on stdout
# (configure time and, with --test, the times of the rest go to stderr; --test prints the seconds
# of the build and all that scripts/test.sh does after it: sample clips, tests, fuzz targets).
#
#   bench/measure-cold-build.sh [--test] [--cores 6,7] [--keep] <source-dir>
#
# The tree is configured the way CI configures it (its .ci/cmake-args, when it has one).
# The build folder is a temporary one beside nothing else; --keep leaves it for a look
# (its path goes to stderr). Other load on the machine shows up in the figure: compare
# trees measured the same way, one after the other or side by side on other cores, and see
# where the time went with bench/slowest-steps.sh and bench/step-groups.awk.
set -euo pipefail

run_tests=0
cores="6,7"
keep=0
while [ $# -gt 1 ]; do
  case "$1" in
    --test) run_tests=1; shift ;;
    --cores) cores="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--test] [--cores LIST] [--keep] <source-dir>" >&2; exit 2; }
src="$(cd "$1" && pwd)"
jobs=$(awk -F, '{ n = 0; for (i = 1; i <= NF; i++) { if ($i ~ /-/) { split($i, r, "-"); n += r[2] - r[1] + 1 } else n++ } print n }' <<<"$cores")

build="$(mktemp -d "${TMPDIR:-/tmp}/nivra-cold-build.XXXXXX")"
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$build"' EXIT; fi

# The compiler launcher stays whatever the tree sets; the cache just never answers.
export CCACHE_DISABLE=1

now() { date +%s.%N; }
t0=$(now)
ci_args=""
if [ -f "$src/.ci/cmake-args" ]; then ci_args="$(cat "$src/.ci/cmake-args")"; fi
# shellcheck disable=SC2086 # the options are words
# The tests' clip folder is the one made below, as scripts/test.sh makes the one the build names:
# otherwise the test that makes the clips makes them a second time inside the test run.
media="$build/media"
taskset -c "$cores" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNIVRA_MEDIA_DIR="$media" $ci_args >/dev/null
t1=$(now)
taskset -c "$cores" ninja -C "$build" -j"$jobs" >"$build/.ninja.log.txt" 2>&1 || {
  tail -n 40 "$build/.ninja.log.txt" >&2; exit 1; }
t2=$(now)
echo "configure: $(echo "$t1 - $t0" | bc) s" >&2
build_s=$(echo "$t2 - $t1" | bc)
echo "build (ninja -j$jobs on cores $cores): $build_s s" >&2

if [ "$run_tests" -eq 1 ]; then
  # The rest of scripts/test.sh as a clean clone runs it: the sample clips made afresh, every
  # test (one more at a time than there are cores, as there), then the fuzz targets (built cold
  # too, 10 s each) when clang is there.
  t3=$(now)
  (cd "$src" && NIVRA_MEDIA_DIR="$media" taskset -c "$cores" scripts/make-sample-media.sh >/dev/null)
  t4=$(now)
  (cd "$build" && NIVRA_MEDIA_DIR="$media" QT_QPA_PLATFORM=offscreen taskset -c "$cores" \
    ctest --output-on-failure --parallel "$(( jobs + 1 ))" >"$build/.ctest.log.txt" 2>&1) || {
    tail -n 40 "$build/.ctest.log.txt" >&2; echo "tests failed" >&2; }
  t5=$(now)
  if command -v clang++ >/dev/null 2>&1; then
    (cd "$src" && NIVRA_DEPS_READY=1 NIVRA_FUZZ_BUILD_DIR="$build/fuzz" NIVRA_FUZZ_JOBS="$jobs" \
      NIVRA_FUZZ_PARALLEL=2 taskset -c "$cores" scripts/fuzz.sh 10 >"$build/.fuzz.log.txt" 2>&1) || {
      tail -n 20 "$build/.fuzz.log.txt" >&2; echo "fuzz targets failed" >&2; }
  fi
  t6=$(now)
  echo "sample clips: $(echo "$t4 - $t3" | bc) s" >&2
  tail -n 3 "$build/.ctest.log.txt" | head -n 1 >&2
  echo "tests: $(echo "$t5 - $t4" | bc) s" >&2
  echo "fuzz targets (build and runs): $(echo "$t6 - $t5" | bc) s" >&2
  echo "$t6 - $t1" | bc
else
  echo "$build_s"
fi
[ "$keep" -eq 0 ] || echo "build folder: $build" >&2
