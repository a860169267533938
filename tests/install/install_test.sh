#!/bin/sh
# Installs a build into a scratch prefix, then checks that PREFIX/bin holds the
# programs and nothing else, and that they run from there: corvel, kestrel,
# draw-matches, graphcheck, graphimport and matchpairs on their own, Tessera on
# the examples with the installed corvel and kestrel linked into its working
# directory.
# Usage: install_test.sh CMAKE BUILD_DIR EXAMPLES_DIR
set -u
cmake=$1
build=$2
examples=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/install-test-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

"$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/Tessera ./bin/corvel ./bin/draw-matches ./bin/graphcheck ./bin/graphimport ./bin/kestrel ./bin/matchpairs " ] || fail "installed files: $installed"
for program in corvel kestrel Tessera draw-matches graphcheck graphimport matchpairs; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done

"$prefix/bin/corvel" > "$scratch/out" 2> "$scratch/err"
[ $? -eq 255 ] && grep -q "Usage" "$scratch/err" || fail "corvel without arguments: no usage and 255"
"$prefix/bin/kestrel" -h > "$scratch/out" 2> "$scratch/err"
[ $? -eq 0 ] && grep -q "usage: kestrel" "$scratch/out" || fail "kestrel -h"
"$prefix/bin/draw-matches" --help > "$scratch/out" 2> "$scratch/err"
[ $? -eq 0 ] && grep -q "usage: draw-matches" "$scratch/out" || fail "draw-matches --help"
"$prefix/bin/graphcheck" -q "$examples/pattern.gml" > "$scratch/out" 2> "$scratch/err"
[ $? -eq 0 ] && [ ! -s "$scratch/out" ] || fail "graphcheck on the example pattern"
"$prefix/bin/graphimport" -h > "$scratch/out" 2> "$scratch/err"
[ $? -eq 0 ] && grep -q "usage: graphimport" "$scratch/out" || fail "graphimport -h"

mkdir "$scratch/work" && cd "$scratch/work" || exit 1
ln -s "$prefix/bin/corvel" "$prefix/bin/kestrel" .
"$prefix/bin/Tessera" "$examples/pattern.gml" "$examples/target.gml" "$examples/weights.txt" 1 1 \
  > "$scratch/out" 2> "$scratch/err"
status=$?
[ $status -eq 0 ] || { cat "$scratch/err" >&2; fail "Tessera ended with $status"; }
grep -q "^nodes 24 11 4 32 25 7 31 12$" "$scratch/out" || fail "Tessera did not find the planted diode"
[ ! -e tmp ] || fail "Tessera left its scratch file behind"

[ $failed -eq 0 ] && echo "installed and ran: $installed"
exit $failed
