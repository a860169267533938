#!/bin/sh
# Micro-benchmark of the figure formatter alone.
# Usage: bench/figure_format_bench.sh [COUNT]   (default 5000000 figures per set)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
${CXX:-g++} -std=c++20 -O2 -Wall -Wextra -ffp-contract=off -I"$root/converter" \
  "$here/figure_format_bench.cpp" "$root/converter/figure_format.cpp" -o "$work/figure_format_bench"
"$work/figure_format_bench" "${1:-5000000}"
