#!/bin/sh
# Runs every fuzzer of a FUZZ=ON build side by side for a given time, each on
# its own corpus (kept under BUILD_DIR/fuzz-corpus between runs) seeded from
# the tests' fixture files. Prints libFuzzer's final figures per fuzzer and
# fails when any fuzzer found a crash, leak, timeout or sanitizer report; the
# reproducer is then under BUILD_DIR/fuzz-artifacts/NAME/. No input is larger
# than about 60 kB, so a single allocation above 64 MB counts as a finding.
# Usage: run_fuzzers.sh BUILD_DIR SECONDS [NAME...]
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

names="$*"
if [ -z "$names" ]; then
  for f in "$build"/bin/*_fuzz; do [ -x "$f" ] && names="$names $(basename "$f")"; done
fi
[ -n "$names" ] || { echo "no fuzzers under $build/bin" >&2; exit 1; }

seed() {  # seed NAME DIR: fuzz/seed_NAME.sh TOP_DIR BIN_DIR OUT_DIR fills DIR
  rm -rf "$2" && mkdir -p "$2"
  sh "$here/seed_$1.sh" "$top" "$build/bin" "$2"
}

pids=""
for name in $names; do
  corpus=$build/fuzz-corpus/$name
  seeds=$build/fuzz-seeds/$name
  artifacts=$build/fuzz-artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  seed "$name" "$seeds"
  dict=""
  [ -f "$here/${name%_fuzz}.dict" ] && dict="-dict=$here/${name%_fuzz}.dict"
  # -close_fd_mask=2: the programs' own messages go nowhere; libFuzzer and the
  # sanitizers keep a copy of standard error for their reports.
  "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts/" $dict \
    "$corpus" "$seeds" > "$build/fuzz-$name.log" 2>&1 &
  pids="$pids $!:$name"
done

failed=0
for entry in $pids; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then
    figures=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$build/fuzz-$name.log" | tail -1)
    echo "$name: no finding. $figures"
  else
    failed=1
    echo "$name: FINDING, see $build/fuzz-$name.log and $build/fuzz-artifacts/$name/" >&2
    grep -E 'ERROR|SUMMARY|fuzz:|Test unit written' "$build/fuzz-$name.log" | head -20 >&2
  fi
done
exit $failed
