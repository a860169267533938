#!/bin/sh
# Seeds of gml_fuzz: the importer's gml test fixtures, and a few small
# files written here.
# Usage: seed_gml_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
for f in "$1"/tests/importer/fixtures/*.gml; do cp "$f" "$3/"; done
printf '%s\n' 'Creator "x" graph [ multigraph 1 node [ id "a" label "&amp;&#233;" c "up" ] node [ id 2 c "down" w -.5 ] edge [ source "a" target 2 key 0 w 1.E-05 ] ]' > "$3/multi.gml"
printf '%s\n' '# comment' 'graph [ directed 1 node [ id 1 x 1e3 ] ] graph [ node [ id 1 x +INF ] ]' > "$3/two.gml"
