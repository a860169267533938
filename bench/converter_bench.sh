#!/bin/sh
# Throughput of the converter corvel, writing the cost model to a file.
#
# For each size: a target graph of 50,000 nodes and 25,000 edges against
# patterns of growing size, so that the output grows while the input barely
# does. Figures are N1*N2 + E1*E2 (the two distance matrices). Printed per
# size: the converter's wall time, figures/s, output MB/s and peak resident
# memory; in the same run the time of a plain C loop writing as many figures
# with printf("\t%lf") to a file, and the time to copy the converter's output
# (cat to /dev/null); then the two ratios: printf/cv is how many times faster
# the converter is than the printf loop, cv/cat how many times slower than
# copying its output. Each time is the best of $REPEAT runs.
#
# Then the input side: a large target against a one-node pattern, as MB of
# graph file per second, once for the whole run (read and write the small
# model) and once reading only (a pattern with fewer node features makes the
# converter stop at its feature-count check after both graphs are read), and
# the same read with the C library told to put the heap on 2 MB pages (on
# virtual machines much of the reading time goes to page faults). Last, the
# reading time of single tokens of 1, 4 and 16 MB (a name, a run of blanks).
#
# Usage: bench/converter_bench.sh
#   CORVEL=path      converter to measure (default: build/release/bin/corvel
#                    or build-rel/bin/corvel under the repository)
#   REPEAT=n         runs per measurement (default 3)
#   BENCH_DIR=dir    where the files go (default: a fresh directory in /tmp,
#                    removed at the end); needs about 1 GB
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
repeat=${REPEAT:-3}

corvel=${CORVEL:-}
if [ -z "$corvel" ]; then
  for c in "$root/build/release/bin/corvel" "$root/build-rel/bin/corvel"; do
    if [ -x "$c" ]; then corvel=$c; break; fi
  done
fi
if [ -z "$corvel" ] || [ ! -x "$corvel" ]; then
  echo "converter_bench: no corvel found: build it first (make build) or set CORVEL" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "converter_bench: /usr/bin/time is needed for the peak memory (Debian package time)" >&2
  exit 1
fi

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/corvel_bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
fi

${CXX:-g++} -std=c++20 -O2 -Wall -Wextra "$here/gen_graphs.cpp" -o "$work/gen_graphs"
${CC:-gcc} -std=c11 -O2 -Wall -Wextra "$here/printf_loop.c" -o "$work/printf_loop" -lm

printf 'nodes_features_weights type 1 size 0.5 area 0.25 edges_features_weights length 1 angle 2\n' \
  >"$work/weights.txt"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
size_of() { wc -c <"$1" | tr -d ' '; }

# best_of OUTFILE CMD...: runs CMD with its standard output in OUTFILE,
# $repeat times; prints the best wall time in seconds. The last run goes
# through /usr/bin/time -v, whose report lands in $work/time.txt; its exit
# status is in $work/status.
best_of() {
  out=$1
  shift
  best=""
  i=0
  while [ "$i" -lt "$repeat" ]; do
    i=$((i + 1))
    t0=$(now)
    status=0
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$out" 2>"$work/stderr.txt" || status=$?
    t1=$(now)
    t=$(calc "%.3f" "$t1 - $t0")
    if [ -z "$best" ] || [ "$(calc "%d" "$t < $best")" = 1 ]; then best=$t; fi
  done
  echo "$status" >"$work/status"
  echo "$best"
}

peak_mb() { awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt"; }
page_faults() { awk -F: '/Minor .*page faults/ { printf "%d", $2 }' "$work/time.txt"; }

check_status() {
  want=$1
  got=$(cat "$work/status")
  if [ "$got" != "$want" ]; then
    echo "converter_bench: corvel ended with status $got (expected $want):" >&2
    head -c 2000 "$work/stderr.txt" >&2
    exit 1
  fi
}

echo "corvel: $corvel"
if [ -r /proc/loadavg ]; then
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc 2>/dev/null || echo '?') processors"
fi
echo "output figures: node and edge distances; best of $repeat runs; times in seconds"
echo
n2=50000
e2=25000
"$work/gen_graphs" "$work/target.txt" "$n2" "$e2" 2
printf '%-24s %9s %7s %7s %8s %7s %7s %8s %7s %7s %9s %9s\n' \
  "N1xN2 + E1xE2" "Mfigures" "out MB" "corvel" "Mfig/s" "MB/s" "peakMB" "printf" "pr MB" "cat" \
  "printf/cv" "cv/cat"
for n1 in 25 100 400; do
  e1=$((n1 / 2))
  "$work/gen_graphs" "$work/pattern.txt" "$n1" "$e1" 1
  figures=$((n1 * n2 + e1 * e2))

  t_corvel=$(best_of "$work/model.txt" "$corvel" "$work/pattern.txt" "$work/target.txt" "$work/weights.txt")
  check_status 0
  peak=$(peak_mb)
  out_bytes=$(size_of "$work/model.txt")

  t_cat=$(best_of /dev/null cat "$work/model.txt")

  # The printf loop writes a node matrix and an edge matrix of the same shapes.
  t_printf=$(best_of "$work/printf.txt" "$work/printf_loop" "$n1" "$n2" "$e1" "$e2")
  printf_bytes=$(size_of "$work/printf.txt")
  rm -f "$work/printf.txt"

  printf '%-24s %9s %7s %7s %8s %7s %7s %8s %7s %7s %9s %9s\n' \
    "${n1}x$n2 + ${e1}x$e2" \
    "$(calc "%.2f" "$figures / 1e6")" \
    "$(calc "%.1f" "$out_bytes / 1e6")" \
    "$t_corvel" \
    "$(calc "%.1f" "$figures / 1e6 / $t_corvel")" \
    "$(calc "%.0f" "$out_bytes / 1e6 / $t_corvel")" \
    "$peak" \
    "$t_printf" \
    "$(calc "%.1f" "$printf_bytes / 1e6")" \
    "$t_cat" \
    "$(calc "%.2f" "$t_printf / $t_corvel")" \
    "$(calc "%.2f" "$t_corvel / ($t_cat > 0 ? $t_cat : 0.001)")"
done
rm -f "$work/model.txt" "$work/pattern.txt" "$work/target.txt"

echo
echo "input side: one-node pattern against a large target"
big_nodes=1000000
big_edges=1000000
"$work/gen_graphs" "$work/big.txt" "$big_nodes" "$big_edges" 3
printf 'graph [\n  directed 0\n  node [ id 0 type 3 size 1.5 area 2.25 ]\n  edge [ source 0 target 0 length 2.0 angle 0.3 ]\n]\n' \
  >"$work/tiny.txt"
printf 'graph [\n  directed 0\n  node [ id 0 type 3 ]\n]\n' >"$work/tiny_fewer.txt"
in_bytes=$(($(size_of "$work/big.txt") + $(size_of "$work/tiny.txt")))
printf '%-44s %8s %8s %7s %9s %7s %8s\n' "run" "in MB" "out MB" "s" "in MB/s" "peakMB" "faults"

t=$(best_of "$work/model.txt" "$corvel" "$work/tiny.txt" "$work/big.txt" "$work/weights.txt")
check_status 0
printf '%-44s %8s %8s %7s %9s %7s %8s\n' "read ${big_nodes} nodes, ${big_edges} edges + write" \
  "$(calc "%.1f" "$in_bytes / 1e6")" "$(calc "%.1f" "$(size_of "$work/model.txt") / 1e6")" "$t" \
  "$(calc "%.0f" "$in_bytes / 1e6 / $t")" "$(peak_mb)" "$(page_faults)"

in_bytes=$(($(size_of "$work/big.txt") + $(size_of "$work/tiny_fewer.txt")))
t=$(best_of "$work/model.txt" "$corvel" "$work/tiny_fewer.txt" "$work/big.txt" "$work/weights.txt")
check_status 255
printf '%-44s %8s %8s %7s %9s %7s %8s\n' "read only (stops at the check)" \
  "$(calc "%.1f" "$in_bytes / 1e6")" "$(calc "%.1f" "$(size_of "$work/model.txt") / 1e6")" "$t" \
  "$(calc "%.0f" "$in_bytes / 1e6 / $t")" "$(peak_mb)" "$(page_faults)"

t=$(best_of "$work/model.txt" env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$corvel" "$work/tiny_fewer.txt" \
  "$work/big.txt" "$work/weights.txt")
check_status 255
printf '%-44s %8s %8s %7s %9s %7s %8s\n' "read only, heap on 2 MB pages" \
  "$(calc "%.1f" "$in_bytes / 1e6")" "$(calc "%.1f" "$(size_of "$work/model.txt") / 1e6")" "$t" \
  "$(calc "%.0f" "$in_bytes / 1e6 / $t")" "$(peak_mb)" "$(page_faults)"

# Long tokens: a pattern whose only feature name, or one run of blanks, is
# 1, 4 and 16 MB long, against a one-node target. The scanner's buffer grows
# for such a token; the time must grow in proportion to its length.
echo
echo "long tokens: one name or one run of blanks of each size"
printf 'graph [ directed 0 node [ id 0 y 1 ] ]\n' >"$work/one.txt"
printf '%-44s %8s %7s %9s %7s\n' "token" "in MB" "s" "in MB/s" "peakMB"
for mb in 1 4 16; do
  bytes=$((mb * 1048576))
  { printf 'graph [ directed 0 node [ id 0 '; head -c "$bytes" /dev/zero | tr '\0' 'x'; printf ' 1 ] ]\n'; } \
    >"$work/long.txt"
  { printf 'graph [ directed 0'; head -c "$bytes" /dev/zero | tr '\0' ' '; printf 'node [ id 0 x 1 ] ]\n'; } \
    >"$work/blank.txt"
  for kind in name blank; do
    if [ "$kind" = name ]; then file=$work/long.txt; else file=$work/blank.txt; fi
    t=$(best_of "$work/model.txt" "$corvel" "$file" "$work/one.txt")
    check_status 0
    printf '%-44s %8s %7s %9s %7s\n' "$kind of $mb MB" "$(calc "%.1f" "$(size_of "$file") / 1e6")" "$t" \
      "$(calc "%.0f" "$(size_of "$file") / 1e6 / $t")" "$(peak_mb)"
  done
done
rm -f "$work/long.txt" "$work/blank.txt"
