#!/usr/bin/env python3
"""Time draw-matches on generated drawings.

Usage: picture_bench.py DRAW_MATCHES

Targets are square grids of N nodes with x and y coordinates (and, for the
Graphviz runs, without); the pattern is a path of 8 nodes; 5 solutions place
it along different grid rows. Prints, per case, the median wall time of 3
runs, the peak memory (GNU time) and the size of the picture.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def grid(path, side, coordinates):
    with open(path, "w") as f:
        f.write("graph [\n  directed 0\n")
        for i in range(side * side):
            xy = f" x {i % side} y {i // side}" if coordinates else ""
            f.write(f"  node [ id {i} kind 1{xy} ]\n")
        for i in range(side * side):
            if i % side + 1 < side:
                f.write(f"  edge [ source {i} target {i + 1} ]\n")
            if i + side < side * side:
                f.write(f"  edge [ source {i} target {i + side} ]\n")
        f.write("]\n")


def edge_positions(side):
    """Position of each grid edge (a, b) in file order."""
    positions, j = {}, 0
    for i in range(side * side):
        if i % side + 1 < side:
            positions[(i, i + 1)] = j
            j += 1
        if i + side < side * side:
            positions[(i, i + side)] = j
            j += 1
    return positions


def write_case(work, side, coordinates):
    pattern, target, solutions = (os.path.join(work, n) for n in ("p.gml", "t.gml", "s.txt"))
    with open(pattern, "w") as f:
        f.write("graph [\n  directed 0\n")
        for i in range(8):
            xy = f" x {i} y 0" if coordinates else ""
            f.write(f"  node [ id {i} kind 1{xy} ]\n")
        for i in range(7):
            f.write(f"  edge [ source {i} target {i + 1} ]\n")
        f.write("]\n")
    grid(target, side, coordinates)
    edges = edge_positions(side)
    with open(solutions, "w") as f:
        for k in range(5):
            row = (k * side // 5) * side
            nodes = [row + i for i in range(8)]
            f.write(f"solution {k + 1}\nstatus optimal\ncost {k}.500000\n")
            f.write("nodes " + " ".join(map(str, nodes)) + "\n")
            f.write("edges " + " ".join(str(edges[(nodes[i], nodes[i + 1])]) for i in range(7)) + "\n")
    return pattern, target, solutions


def measure(program, files, out):
    times, peak = [], 0
    for _ in range(3):
        start = time.perf_counter()
        run = subprocess.run(["/usr/bin/time", "-f", "%M", program, "-o", out, *files],
                             capture_output=True, text=True)
        times.append(time.perf_counter() - start)
        if run.returncode != 0:
            sys.exit(f"draw-matches failed: {run.stderr}")
        peak = max(peak, int(run.stderr.strip().splitlines()[-1]))
    return statistics.median(times), peak


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    print(f"{'target':>28} {'seconds':>8} {'peak MB':>8} {'SVG MB':>7}")
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "p.svg")
        cases = [(side, True) for side in (32, 100, 316)] + [(side, False) for side in (10, 20, 32)]
        for side, coordinates in cases:
            files = write_case(work, side, coordinates)
            seconds, peak = measure(program, files, out)
            how = "coordinates" if coordinates else "Graphviz layout"
            name = f"{side * side} nodes, {how}"
            print(f"{name:>28} {seconds:8.3f} {peak / 1024:8.1f} {os.path.getsize(out) / 1e6:7.2f}")


if __name__ == "__main__":
    main()
