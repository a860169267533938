#!/bin/sh
# What the launcher adds to running the converter and the solver by hand.
# Usage: launcher_overhead.sh BIN_DIR EXAMPLES_DIR [RUNS]
# BIN_DIR holds Tessera, corvel and kestrel (build/release/bin). Prints the
# mean wall time per run of the pipeline through Tessera and by hand, on the
# example files, and the launcher's peak memory.
set -eu
bin=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
runs=${3:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s "$bin/corvel" corvel
ln -s "$bin/kestrel" kestrel
files="$examples/pattern.gml $examples/target.gml $examples/weights.txt"

now() { date +%s%N; }

start=$(now)
i=0
while [ $i -lt "$runs" ]; do
  # shellcheck disable=SC2086
  ./corvel $files > model && ./kestrel -V 2 -C 1 -S 3 < model > /dev/null 2>&1
  i=$((i + 1))
done
by_hand=$(( ($(now) - start) / runs / 1000 ))

start=$(now)
i=0
while [ $i -lt "$runs" ]; do
  # shellcheck disable=SC2086
  "$bin/Tessera" $files 1 3 > /dev/null 2>&1
  i=$((i + 1))
done
launched=$(( ($(now) - start) / runs / 1000 ))

echo "runs: $runs"
echo "by hand (corvel > file; kestrel < file): $by_hand us per run"
echo "through Tessera:                         $launched us per run"
echo "launcher overhead:                       $((launched - by_hand)) us per run"
if [ -x /usr/bin/time ]; then
  # shellcheck disable=SC2086
  /usr/bin/time -f "Tessera peak memory: %M KiB" "$bin/Tessera" $files 1 3 > /dev/null 2> time.err || true
  tail -n 1 time.err
fi
