#!/bin/sh
# Seeds of graphml_fuzz: the importer's graphml test fixtures, and a few small
# files written here.
# Usage: seed_graphml_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
for f in "$1"/tests/importer/fixtures/*.graphml; do cp "$f" "$3/"; done
printf '%s\n' '<graphml><key id="k" for="all" attr.name="w" attr.type="long"><default>3</default></key><key id="y" for="node" yfiles.type="nodegraphics"/><graph edgedefault="undirected"><node id="a"><data key="y"><s/></data></node><node id="b"><data key="k">2</data></node><edge source="a" target="b" directed="false"/></graph></graphml>' > "$3/defaults.graphml"
