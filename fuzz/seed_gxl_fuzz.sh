#!/bin/sh
# Seeds of gxl_fuzz: the importer's gxl test fixtures, and a few small
# files written here.
# Usage: seed_gxl_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
for f in "$1"/tests/importer/fixtures/*.gxl; do cp "$f" "$3/"; done
printf '%s\n' '<gxl><graph edgemode="defaultdirected"><node id="a"><attr name="v"><bool>true</bool></attr></node><edge from="a" to="a" isdirected="false"><attr name="e"><enum>x</enum></attr></edge></graph><graph/></gxl>' > "$3/two.gxl"
printf '%s\n' '<gxl><graph><node id="a"><attr name="v"><seq><int>1</int></seq></attr></node></graph></gxl>' > "$3/seq.gxl"
