#!/bin/sh
# Seeds of solver_reader_fuzz: the converter's expected outputs and random
# small models. Usage: seed_solver_reader_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
cp "$1"/tests/converter/fixtures/expected/*.out "$3"/
"$2/solver_seeds" "$3" 200
