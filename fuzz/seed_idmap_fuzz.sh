#!/bin/sh
# Seeds of idmap_fuzz: small map files written here.
# Usage: seed_idmap_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
printf '%s\n' '{"format": "graph-id-map", "version": 1, "input": "a.gxl", "directed": false, "nodes": ["_0", "_1"], "edges": [{"id": null, "source": "_0", "target": "_1"}]}' > "$3/two_nodes.json"
printf '%s\n' '{"format": "graph-id-map", "version": 1, "input": "", "directed": true, "nodes": [], "edges": []}' > "$3/empty.json"
printf '%s\n' '{"format": "graph-id-map", "version": 1, "input": "x", "directed": true, "nodes": ["1", "2", "3"], "edges": [{"id": "e", "source": "3", "target": "1"}]}' > "$3/ids.json"
