#!/bin/sh
# Seeds of pair_list_fuzz: small manifests and lists written here.
# Usage: seed_pair_list_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
printf 'symbol.gml\tdrawing 1.gml\n# comment\n\nb.gml c.gml\r\n' > "$3/manifest.txt"
printf 'p.gml\tt.gml\tp.map.json\t-\n  q.gml t.gml q.json t.json' > "$3/maps.txt"
printf 'p1.gml\np2.gml\tp2.json\n' > "$3/list.txt"
