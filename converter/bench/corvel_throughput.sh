#!/usr/bin/env bash
# Throughput of corvel on a large model: a pattern of 500 nodes and 100 edges
# against a target of 50,000 nodes and 50,000 edges, three features each.
# Usage: corvel_throughput.sh [path/to/corvel]   (default: build/release/bin/corvel)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corvel="${1:-$here/../../build/release/bin/corvel}"
[ -x "$corvel" ] || { echo "no corvel at $corvel (build it first: make build)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# graph NODES EDGES SEED: features with fractional values, so that figures
# take their full formatting path.
graph() {
  awk -v nodes="$1" -v edges="$2" -v seed="$3" 'BEGIN {
    srand(seed); print "graph [ directed 1"
    for (i = 0; i < nodes; i++)
      printf "node [ id %d a %.4f b %.4f c %.4f ]\n", i, rand() * 100, rand() * 10, rand()
    for (i = 0; i < edges; i++)
      printf "edge [ source %d target %d w %.4f v %.4f ]\n", i % nodes, (i * 7) % nodes, rand() * 5, rand()
    print "]" }'
}
graph 500 100 1 > "$work/pattern.gml"
graph 50000 50000 2 > "$work/target.gml"
printf 'nodes_features_weights\na 0.5\nb 2\nc 1\nscalar 0.25\nedges_features_weights\nw 1\nv 3\n' > "$work/weights"

run() {  # label, output file, arguments...
  local label="$1" out="$2"; shift 2
  local start end
  start=$(date +%s.%N)
  "$corvel" "$@" > "$out"
  end=$(date +%s.%N)
  local bytes
  bytes=$(stat -c %s "$out" 2>/dev/null || echo 0)
  [ "$out" = /dev/null ] && bytes=$expected_bytes
  awk -v l="$label" -v s="$start" -v e="$end" -v b="$bytes" -v n="$entries" 'BEGIN {
    t = e - s; printf "%-34s %8.3f s  %8.1f MB/s  %7.2f M entries/s  (%d bytes)\n", l, t, b / t / 1e6, n / t / 1e6, b }'
}

entries=$((500 * 50000 + 100 * 50000))
"$corvel" "$work/pattern.gml" "$work/target.gml" > "$work/model.txt"
expected_bytes=$(stat -c %s "$work/model.txt")
rm -f "$work/model.txt"
echo "model: $entries distance entries, $expected_bytes bytes"
run "unweighted, to a file"           "$work/model.txt" "$work/pattern.gml" "$work/target.gml"
rm -f "$work/model.txt"
run "distance weights, to a file"     "$work/model.txt" "$work/pattern.gml" "$work/target.gml" "$work/weights"
rm -f "$work/model.txt"
run "both weights files, to /dev/null" /dev/null "$work/pattern.gml" "$work/target.gml" "$work/weights" "$work/weights"
if [ -x /usr/bin/time ]; then
  peak=$( { /usr/bin/time -f "%M" "$corvel" "$work/pattern.gml" "$work/target.gml" > /dev/null; } 2>&1 )
  echo "peak resident memory: $peak KiB"
fi
