#!/bin/sh
# Seeds of solver_search_fuzz: random small models with an option byte, and
# the converter's expected outputs under two sets of options (see the option
# byte in solver_search_fuzz.cpp): 024 undirected, subgraph, cut 2, two
# solutions; 073 directed, graph edit, cut 3, four solutions.
# Usage: seed_solver_search_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
for f in "$1"/tests/converter/fixtures/expected/*.out; do
  for opt in 024 073; do
    { printf "\\$opt"; cat "$f"; } > "$3/$opt-$(basename "$f")"
  done
done
"$2/solver_seeds" "$3" 300 --options
