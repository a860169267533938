#!/bin/sh
# Packs the converter's fixture files into seed inputs of converter_fuzz:
# every pair of graph files, and a few graph pairs with each weights file
# (as distance weights, and with a creation weights file after it).
# Usage: seed_converter_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
fixtures=$1/tests/converter/fixtures
out=$3
mkdir -p "$out"
sep='\n@@@@\n'   # kFileSeparator in converter_input.h

pack() {  # pack NAME FILE...
  name=$1; shift
  first=1
  for f in "$@"; do
    [ $first -eq 1 ] || printf "$sep"
    cat "$f"
    first=0
  done > "$out/$name"
}

for p in "$fixtures"/graphs/*.gml; do
  for t in "$fixtures"/graphs/*.gml; do
    pack "g-$(basename "$p" .gml)-$(basename "$t" .gml)" "$p" "$t"
  done
done
for w in "$fixtures"/weights/*.w; do
  wn=$(basename "$w" .w)
  for pair in worked_pattern:worked_target fig_pattern:fig_target name_a:name_b edges_one:edges_two; do
    p=${pair%%:*}; t=${pair##*:}
    pack "w-$wn-$p" "$fixtures/graphs/$p.gml" "$fixtures/graphs/$t.gml" "$w"
    pack "wc-$wn-$p" "$fixtures/graphs/$p.gml" "$fixtures/graphs/$t.gml" "$fixtures/weights/fig_distance.w" "$w"
  done
done

# Tokens longer than the scanner's first buffer (16384 characters), so that
# its growth is fuzzed too (libFuzzer takes its length limit from the corpus).
long=$(head -c 20000 /dev/zero | tr '\0' 'x')
digits=$(head -c 17000 /dev/zero | tr '\0' '7')
printf 'graph [ directed 1 node [ id 0 %s 1.5 ] node [ id 1 %s 0.%s ] ]\n@@@@\ngraph [ directed 0 node [ id 0 y 2 ] ]\n' \
  "$long" "$long" "$digits" > "$out/long-tokens"
