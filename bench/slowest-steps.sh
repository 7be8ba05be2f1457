#!/usr/bin/env bash
# Lists the slowest build steps of a build folder from its .ninja_log: seconds, then the step's
# first output. Only the last build of each step is in the log, so run it after a clean build
# (bench/measure-cold-build.sh --keep leaves one) to see where a cold build's time goes.
#
#   bench/slowest-steps.sh <build-dir> [how many, 20 by default]
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 <build-dir> [count]" >&2; exit 2; }
log="$1/.ninja_log"
[ -f "$log" ] || { echo "$0: no .ninja_log in $1" >&2; exit 1; }
count="${2:-20}"
# A step with several outputs has one line per output, all with the same command hash: keep one.
awk -F'\t' '!/^#/ && !seen[$5]++ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$log" |
  sort -rn | head -n "$count"
awk -F'\t' '!/^#/ && !seen[$5]++ { n++; total += $2 - $1 }
  END { printf "%d steps, %.0f s of step time in all\n", n, total / 1000 }' "$log"
