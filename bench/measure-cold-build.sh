#!/usr/bin/env bash
# Times a cold build of a source tree the way a small CI machine sees it: two cores, an empty
# compiler cache, a fresh build folder. Prints the seconds of the whole-tree build on stdout
# (configure time and, with --test, the test time go to stderr; --test prints build + tests).
#
#   bench/measure-cold-build.sh [--test] [--cores 6,7] [--keep] <source-dir>
#
# The build folder is a temporary one beside nothing else; --keep leaves it for a look
# (its path goes to stderr). Other load on the machine shows up in the figure: compare
# trees measured the same way, one after the other.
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
taskset -c "$cores" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
t1=$(now)
taskset -c "$cores" ninja -C "$build" -j"$jobs" >"$build/.ninja.log.txt" 2>&1 || {
  tail -n 40 "$build/.ninja.log.txt" >&2; exit 1; }
t2=$(now)
echo "configure: $(echo "$t1 - $t0" | bc) s" >&2
build_s=$(echo "$t2 - $t1" | bc)
echo "build (ninja -j$jobs on cores $cores): $build_s s" >&2

if [ "$run_tests" -eq 1 ]; then
  (cd "$src" && NIVRA_MEDIA_DIR="${NIVRA_MEDIA_DIR:-$src/build-media}" scripts/make-sample-media.sh >/dev/null)
  t3=$(now)
  (cd "$build" && QT_QPA_PLATFORM=offscreen taskset -c "$cores" ctest --output-on-failure --parallel "$jobs" >"$build/.ctest.log.txt" 2>&1) || {
    tail -n 40 "$build/.ctest.log.txt" >&2; echo "tests failed" >&2; }
  t4=$(now)
  tail -n 3 "$build/.ctest.log.txt" | head -n 1 >&2
  echo "tests: $(echo "$t4 - $t3" | bc) s" >&2
  echo "$t4 - $t1" | bc
else
  echo "$build_s"
fi
[ "$keep" -eq 0 ] || echo "build folder: $build" >&2
