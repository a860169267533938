#!/bin/sh
# Runs the whole matching pipeline on the example files and, given a
# PICTURE file name, draws the solutions found there (SVG). Run it from the
# directory that holds Tessera, corvel, kestrel and draw-matches
# (build/release/bin), with the examples folder as argument; `make demo` does
# exactly that.
set -u

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: run-demo.sh EXAMPLES_DIR [PICTURE]" >&2
  exit 2
fi
examples=$1
picture=${2:-}

programs="./Tessera ./corvel ./kestrel"
[ -n "$picture" ] && programs="$programs ./draw-matches"
for program in $programs; do
  if [ ! -x "$program" ]; then
    echo "run-demo.sh: no $program in $(pwd); build the project first (make build)" >&2
    exit 1
  fi
done
for file in pattern.gml target.gml weights.txt; do
  if [ ! -r "$examples/$file" ]; then
    echo "run-demo.sh: cannot read $examples/$file" >&2
    exit 1
  fi
done

echo "Pattern: $examples/pattern.gml"
echo "         a diode symbol cut out of a schematic: 8 junctions, 8 strokes"
echo "Target:  $examples/target.gml"
echo "         the schematic: resistors, capacitor, grounds, a Zener diode, a buffer"
echo "         and the diode itself, slightly distorted: 62 junctions, 61 strokes"
echo "Weights: $examples/weights.txt"
echo "         junction kind and degree count most, position only a little;"
echo "         strokes are compared by length, angle and width"
echo
echo "Running: ./Tessera pattern.gml target.gml weights.txt 1 3"
echo "         cut option 1 (each solution differs from the earlier ones), 3 solutions"
echo "         solutions on standard output, the solver's progress on standard error"
echo

# The solutions are shown as they come and kept for the picture.
solutions=$(mktemp) && status_file=$(mktemp) || exit 1
trap 'rm -f "$solutions" "$status_file"' EXIT
{ ./Tessera "$examples/pattern.gml" "$examples/target.gml" "$examples/weights.txt" 1 3; echo $? >"$status_file"; } |
  tee "$solutions"
status=$(cat "$status_file")

echo
if [ "$status" -eq 0 ]; then
  echo "Done. 'nodes' lists, for pattern junctions 0 to 7, the target junction each one"
  echo "matched; the diode was planted at target junctions 24 11 4 32 25 7 31 12."
  if [ -n "$picture" ]; then
    if ./draw-matches -o "$picture" "$examples/pattern.gml" "$examples/target.gml" "$solutions"; then
      echo
      echo "Picture of the three solutions: $picture"
      echo "         (open it in a web browser: each solution outlined in its own colour)"
    else
      status=$?
      echo "draw-matches ended with status $status (see above)."
    fi
  fi
elif [ "$status" -eq 255 ]; then
  echo "Tessera ended with status 255: the conversion failed (see above)."
else
  echo "Tessera ended with status $status: the solver failed (see above)."
fi
exit "$status"
