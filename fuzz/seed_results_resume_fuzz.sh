#!/bin/sh
# Seeds of results_resume_fuzz: results of runs of the fuzzer's four pairs,
# whole and cut off.
# Usage: seed_results_resume_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
s0='{"pair":0,"pattern":"p.gml","target":"t1.gml","rank":1,"status":"optimal","cost":1.5,"nodes":[1,null],"edges":[null],"search_nodes":3,"seconds":0.001}'
p0='{"pair":0,"pattern":"p.gml","target":"t1.gml","solutions":1,"end":"count reached","settings":"-S 2","convert_seconds":0.01,"search_seconds":0.001}'
p1='{"pair":1,"pattern":"q.gml","target":"t1.gml","error":{"stage":"convert","status":1,"message":"x"},"settings":"-S 2","convert_seconds":0.01}'
p2='{"pair":2,"pattern":"p.gml","target":"t2.gml","solutions":0,"end":"no further matching","settings":"-S 2"}'
printf '%s\n%s\n%s\n%s\n' "$s0" "$p0" "$p1" "$p2" > "$3/whole.jsonl"
printf '%s\n%s\n%s' "$s0" "$p0" '{"pair":1,"pattern":"p.g' > "$3/cut.jsonl"
printf '%s\n%s\n' "$p1" "$p2" > "$3/slice.jsonl"
