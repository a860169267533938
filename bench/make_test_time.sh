#!/bin/bash
# Where the processor time of `make test` goes. Clones the committed HEAD
# into a scratch folder (a fresh clone, as CI has it), runs `make test` there
# and prints the user + system seconds of each of its steps (package check,
# each configure, each build, each test run, the fuzzing), then per build the
# processor time of compiling, precompiling headers and linking, and its
# slowest translation units. Compile steps are timed through a compiler and
# linker launcher that CMAKE_TOOLCHAIN_FILE sets (the Makefile is unchanged).
#
# Usage: bench/make_test_time.sh [JOBS] [TOP]
#   JOBS  parallel jobs for make test (default 2, as on a 2-core machine)
#   TOP   slowest translation units listed per build (default 10)
#   KEEP=1 keeps the scratch folder (logs: make.log, steps.log, compile.log)
# The figures are processor time, which other load on the machine inflates
# less than wall time; fuzzing takes one core per fuzzer for its half minute,
# so it costs 11 x 30 s with 11 cores or more and 2 x 30 s on 2 cores.
set -euo pipefail

jobs=${1:-2}
top=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/make-test-time-XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$dir"' EXIT
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

git clone -q "$root" "$dir/src"

# Each recipe line of the top-level make, timed (its sub-makes are not).
cat > "$dir/timed-shell" <<EOF
#!/bin/bash
unset MAKEFLAGS MFLAGS MAKEOVERRIDES
t=\$(mktemp)
/usr/bin/time -f "%U %S %e" -o "\$t" /bin/sh "\$@"; rc=\$?
printf '%s %s\t%s\n' "\$(tail -1 "\$t")" "\$rc" "\$(printf '%s' "\$2" | tr '\n\t' '  ' | cut -c1-70)" >> "$dir/steps.log"
rm -f "\$t"
exit \$rc
EOF
# Each compile and link: user sys wall, the build folder, the output file.
cat > "$dir/launch" <<EOF
#!/bin/bash
out=?; prev=
for a in "\$@"; do [ "\$prev" = "-o" ] && out=\$a; prev=\$a; done
t=\$(mktemp)
/usr/bin/time -f "%U %S %e" -o "\$t" "\$@"; rc=\$?
printf '%s\t%s\t%s\n' "\$(tail -1 "\$t")" "\$PWD" "\$out" >> "$dir/compile.log"
rm -f "\$t"
exit \$rc
EOF
cat > "$dir/toolchain.cmake" <<EOF
foreach(lang C CXX)
  set(CMAKE_\${lang}_COMPILER_LAUNCHER $dir/launch)
  set(CMAKE_\${lang}_LINKER_LAUNCHER $dir/launch)
endforeach()
EOF
chmod +x "$dir/timed-shell" "$dir/launch"
: > "$dir/steps.log"
: > "$dir/compile.log"

status=0
(cd "$dir/src" && CMAKE_TOOLCHAIN_FILE=$dir/toolchain.cmake /usr/bin/time -f "%U %S %e" -o "$dir/total" \
   make test JOBS="$jobs" SHELL="$dir/timed-shell" > "$dir/make.log" 2>&1) || status=$?
[ $status -eq 0 ] || echo "make test failed ($status): see $dir/make.log" >&2

echo "make test, JOBS=$jobs, $(git -C "$root" rev-parse --short HEAD): processor seconds (user + system) per step"
awk -F'\t' '{split($1, f, " "); printf "%8.1f  %s\n", f[1] + f[2], $2}' "$dir/steps.log"
read -r user sys wall < "$dir/total"
awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {printf "%8.1f  in all (%.1f user, %.1f system), %.0f s wall\n", u + s, u, s, w}'

echo
echo "per build: compiling, precompiled headers, linking (processor seconds, steps)"
awk -F'\t' -v src="$dir/src/build/" '
  index($2, src) == 1 && $2 !~ /CMakeScratch/ {
    split($1, f, " "); rest = substr($2, length(src) + 1); split(rest, p, "/"); b = p[1]
    kind = $3 ~ /\.(gch|pch)$/ ? "pch" : $3 ~ /\.o$/ ? "compile" : "link"
    t[b " " kind] += f[1] + f[2]; n[b " " kind]++
  }
  END {for (k in t) printf "  %-20s %7.1f %4d\n", k, t[k], n[k]}' "$dir/compile.log" | sort

echo
echo "slowest translation units (processor seconds)"
awk -F'\t' -v src="$dir/src/build/" '
  index($2, src) == 1 && $3 ~ /\.o$/ && $2 !~ /CMakeScratch/ {
    split($1, f, " "); o = $3; sub(/^CMakeFiles\//, "", o)
    printf "%.2f %s/%s\n", f[1] + f[2], substr($2, length(src) + 1), o
  }' "$dir/compile.log" | sort -k2,2 | awk '{split($2, p, "/"); print p[1], $1, $2}' |
  sort -k1,1 -k2,2nr | awk -v top="$top" '$1 != b {b = $1; n = 0} ++n <= top {printf "  %7.2f  %s\n", $2, $3}'
[ "${KEEP:-0}" = 1 ] && echo "logs kept in $dir"
exit $status
