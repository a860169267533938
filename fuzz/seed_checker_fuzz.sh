#!/bin/sh
# Seeds of checker_fuzz: the checker's and the converter's fixture files one
# by one, and the checker's pairs packed as corvel's files.
# Usage: seed_checker_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
checker=$1/tests/checker/fixtures
converter=$1/tests/converter/fixtures
out=$3
mkdir -p "$out"
for f in "$checker"/*.gml "$checker"/*.w "$converter"/graphs/*.gml "$converter"/weights/*.w; do
  cp "$f" "$out/$(basename "$(dirname "$f")")-$(basename "$f")"
done
sep='\n@@@@\n'   # kFileSeparator in converter_input.h
for pair in clean_pattern:clean_target swapped_pattern:swapped_target swapped_pattern:more_target; do
  p=${pair%%:*}; t=${pair##*:}
  { cat "$checker/$p.gml"; printf "$sep"; cat "$checker/$t.gml"; printf "$sep"; cat "$checker/unused.w"; } \
    > "$out/pair-$p-$t"
done
