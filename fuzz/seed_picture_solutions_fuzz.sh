#!/bin/sh
# Seeds of picture_solutions_fuzz: the tests' solution files, and solutions
# written here that fit the fuzzer's small graphs (a path of 3 nodes, a
# square with a diagonal and a corner; see tests/picture/picture_fixtures.h).
# Usage: seed_picture_solutions_fuzz.sh TOP_DIR BIN_DIR OUT_DIR
set -eu
for f in "$1"/tests/picture/fixtures/*.txt; do
  [ -f "$f" ] && cp "$f" "$3/"
done
printf 'solution 1\nstatus optimal\ncost 5.000000\nnodes 0 1 2\nedges 0 1\nsolution 2\nstatus optimal\ncost 7.250000\nnodes 4 5 6\nedges 5 6\n' > "$3/fits.txt"
printf 'solution 3\nstatus feasible\ncost -1.500000\nnodes 3 0 -\nedges 3 -\n\nsolution 4\nstatus optimal\ncost 2.0\nnodes 2 1 0\nedges 1 0\n' > "$3/deletions.txt"
printf 'solution 1\r\nstatus optimal\r\ncost 0\r\nnodes - - -\r\nedges - -\r\n' > "$3/all_deleted.txt"
