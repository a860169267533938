#!/bin/sh
# Import throughput of graphimport: the IAM GXL datasets (files per second,
# refused files), then one large generated GML and GXL file each (megabytes
# per second, peak memory).
# Usage: import_bench.sh BIN_DIR [IAM_DIR [RUNS]]
# BIN_DIR holds graphimport (build/release/bin); IAM_DIR defaults to
# ../shared/data/iam beside the repository.
set -eu
bin=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
iam=${2:-$top/../shared/data/iam}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# import NAME FILE...: mean wall time of RUNS imports into a fresh directory.
import() {
  name=$1
  shift
  bytes=$(cat "$@" | wc -c)
  status=0
  "$bin/graphimport" -k -o "$work/$name" "$@" 2> "$work/$name.err" || status=$?
  refused=$(grep -c '^graphimport: .*refused' "$work/$name.err" || true)
  start=$(now)
  i=0
  while [ $i -lt "$runs" ]; do
    rm -rf "$work/$name"
    "$bin/graphimport" -k -o "$work/$name" "$@" 2> /dev/null || true
    i=$((i + 1))
  done
  ns=$(( ($(now) - start) / runs ))
  peak=$(/usr/bin/time -f %M "$bin/graphimport" -k -o "$work/$name" "$@" 2>&1 >/dev/null | tail -1)
  awk -v n="$name" -v f="$#" -v b="$bytes" -v ns="$ns" -v s="$status" -v r="$refused" -v p="$peak" 'BEGIN {
    printf "%-14s %6d files %9.1f kB %8.1f ms %9.0f files/s %7.1f MB/s  peak %6.1f MB  status %d%s\n",
      n, f, b / 1000, ns / 1e6, f / (ns / 1e9), b / 1e6 / (ns / 1e9), p / 1024, s, (r > 0 ? "  (inputs refused)" : "") }'
}

if [ -d "$iam/GREC" ]; then
  import GREC "$iam"/GREC/*.gxl
  for level in LOW MED HIGH; do import "Letter-$level" "$iam"/Letter/$level/*.gxl; done
  grep -h ': ' "$work"/GREC.err | grep -v '^node\|^edge\|^graphimport\|^warning' || true
else
  echo "no IAM data under $iam" >&2
fi

# One large graph per format: 100000 nodes with two numbers and a category,
# 200000 edges with one number.
python3 - "$work" <<'PY'
import random, sys
random.seed(7)
n, m = 100000, 200000
edges = [(random.randrange(n), random.randrange(n), random.random() * 100) for _ in range(m)]
with open(sys.argv[1] + "/large.gml", "w") as out:
    out.write("graph [\n  directed 0\n")
    for i in range(n):
        out.write(f'  node [\n    id {i}\n    label "v{i}"\n    x {random.random():.6g}\n    y {random.uniform(-1e6, 1e6)!r}\n    kind "{random.choice("abcd")}"\n  ]\n')
    for s, t, w in edges:
        out.write(f"  edge [\n    source {s}\n    target {t}\n    w {w!r}\n  ]\n")
    out.write("]\n")
with open(sys.argv[1] + "/large.gxl", "w") as out:
    out.write('<?xml version="1.0"?>\n<gxl><graph id="large" edgemode="undirected">\n')
    for i in range(n):
        out.write(f'<node id="_{i}"><attr name="x"><float>{random.random():.6g}</float></attr>'
                  f'<attr name="y"><float>{random.uniform(-1e6, 1e6)!r}</float></attr>'
                  f'<attr name="kind"><string>{random.choice("abcd")}</string></attr></node>\n')
    for s, t, w in edges:
        out.write(f'<edge from="_{s}" to="_{t}"><attr name="w"><float>{w!r}</float></attr></edge>\n')
    out.write("</graph></gxl>\n")
PY
runs=1
import large-gml "$work/large.gml"
import large-gxl "$work/large.gxl"
