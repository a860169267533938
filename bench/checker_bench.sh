#!/bin/sh
# Throughput of graphcheck on large graph files: a clean file (nothing to
# report) and one whose every node carries a misread number ('.5'), so that
# every word is reported. Printed per file: its size, the best wall time of
# $REPEAT runs, MB/s, and the peak resident memory; then the same file read by
# corvel alone (as pattern against a one-node target) for comparison.
#
# Usage: bench/checker_bench.sh
#   GRAPHCHECK=path  checker to measure (default build/release/bin/graphcheck)
#   NODES=n          nodes of the generated graphs (default 200000)
#   REPEAT=n         runs per measurement (default 3)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
graphcheck=${GRAPHCHECK:-$root/build/release/bin/graphcheck}
corvel=$(dirname "$graphcheck")/corvel
nodes=${NODES:-200000}
repeat=${REPEAT:-3}
[ -x "$graphcheck" ] || { echo "no graphcheck at $graphcheck (run make build)" >&2; exit 1; }
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/checker-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# gen FILE VALUE: a path of $nodes nodes with four features, the third VALUE.
gen() {
  awk -v n="$nodes" -v v="$2" 'BEGIN {
    print "graph ["; print "  directed 0"
    for (i = 0; i < n; i++) printf "  node [ id %d kind %d x %s y %.3f ]\n", i, i % 4 + 1, v, (i * 7919 % 10000) / 100
    for (i = 0; i + 1 < n; i++) printf "  edge [ source %d target %d length %.2f ]\n", i, i + 1, (i % 900) / 100 + 1
    print "]" }' > "$1"
}
gen "$dir/clean.gml" 12.5
gen "$dir/misread.gml" .5
printf 'graph [\n  directed 0\n  node [ id 0 kind 1 x 1 y 1 ]\n]\n' > "$dir/one.gml"

# best FILE COMMAND...: best wall time over $repeat runs, with its peak memory.
best() {
  file=$1; shift
  : > "$dir/times"
  i=0
  while [ $i -lt "$repeat" ]; do
    /usr/bin/time -f "%e %M" -o "$dir/time" "$@" > /dev/null 2>&1 || true
    tail -n 1 "$dir/time" >> "$dir/times"   # after time's "exited with non-zero status" line
    i=$((i + 1))
  done
  size=$(wc -c < "$file")
  sort -n "$dir/times" | head -n 1 | awk -v size="$size" -v label="$label" '{
    printf "%-28s %7.1f MB %7.2f s %7.1f MB/s %7d MB peak\n", label, size / 1e6, $1, size / 1e6 / ($1 + 0.001), $2 / 1024 }'
}

label="graphcheck clean"; best "$dir/clean.gml" "$graphcheck" -q "$dir/clean.gml"
label="graphcheck every node"; best "$dir/misread.gml" "$graphcheck" -q "$dir/misread.gml"
if [ -x "$corvel" ]; then
  label="corvel reading (reference)"; best "$dir/clean.gml" "$corvel" "$dir/clean.gml" "$dir/one.gml"
fi
