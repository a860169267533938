#!/usr/bin/env python3
"""Throughput of matchpairs on a symbol-spotting batch.

Generates a library of SYMBOLS symbol graphs (5 to 12 nodes, connected, a
cycle or two) and DRAWINGS drawing graphs of 200 to 2,000 nodes made of noisy
copies of the symbols joined by wires, with a distance weights file; then
times, on every pair (each symbol in each drawing, 3 solutions, cut 1):
  - matchpairs on 1 core and on all cores,
  - the launcher run once per pair (Tessera, serially: it works in its fixed
    directory), on a sample of the pairs,
and prints pairs per second for each.

Usage: matchpairs_bench.py BIN_DIR [--symbols 20] [--drawings 50] [--sample 100]
BIN_DIR holds matchpairs, Tessera, corvel and kestrel (build/release/bin).
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def symbol(rng):
    n = rng.randint(5, 12)
    edges = set()
    for k in range(1, n):
        a, b = k, rng.randrange(k)
        edges.add((min(a, b), max(a, b)))
    for _ in range(rng.randint(1, 2)):
        a, b = rng.sample(range(n), 2)
        edges.add((min(a, b), max(a, b)))
    kinds = [rng.randint(1, 4) for _ in range(n)]
    sizes = [rng.uniform(0.5, 3.0) for _ in range(n)]
    lengths = {e: rng.uniform(0.5, 5.0) for e in edges}
    angles = {e: rng.uniform(0.0, 180.0) for e in edges}
    return kinds, sizes, sorted(edges), lengths, angles


def write_graph(path, nodes, edges):
    with open(path, "w") as f:
        f.write("graph [\n  directed 0\n")
        for i, (kind, size) in enumerate(nodes):
            f.write("  node [ id %d kind %d size %.6f ]\n" % (i, kind, size))
        for (a, b), (length, angle) in edges:
            f.write("  edge [ source %d target %d length %.6f angle %.6f ]\n" % (a, b, length, angle))
        f.write("]\n")


def drawing(rng, symbols, size):
    """Noisy copies of the symbols (each at least once) joined by wires."""
    nodes, edges = [], []
    order = list(range(len(symbols)))
    rng.shuffle(order)
    while len(nodes) < size:
        s = symbols[order[len(nodes) % len(order)] if len(nodes) < len(order) * 12 else rng.randrange(len(symbols))]
        kinds, sizes, sedges, lengths, angles = s
        base = len(nodes)
        for k, sz in zip(kinds, sizes):
            nodes.append((k, sz + rng.gauss(0, 0.05)))
        for e in sedges:
            edges.append(((base + e[0], base + e[1]), (lengths[e] + rng.gauss(0, 0.05), angles[e] + rng.gauss(0, 2))))
        if base > 0:  # a wire of two strokes to an earlier node
            mid = len(nodes)
            nodes.append((2, rng.uniform(0.5, 3.0)))
            edges.append(((rng.randrange(base), mid), (rng.uniform(0.5, 5.0), rng.uniform(0, 180))))
            edges.append(((mid, base + rng.randrange(len(kinds))), (rng.uniform(0.5, 5.0), rng.uniform(0, 180))))
    return nodes, edges


def timed(cmd, **kw):
    t0 = time.perf_counter()
    subprocess.run(cmd, check=True, **kw)
    return time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("bin_dir")
    ap.add_argument("--symbols", type=int, default=20)
    ap.add_argument("--drawings", type=int, default=50)
    ap.add_argument("--sample", type=int, default=100, help="pairs run through the launcher")
    ap.add_argument("--seed", type=int, default=13)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="matchpairs-bench-")
    try:
        symbols = [symbol(rng) for _ in range(args.symbols)]
        patterns, targets = [], []
        for i, s in enumerate(symbols):
            path = os.path.join(work, "symbol%02d.gml" % i)
            kinds, sizes, sedges, lengths, angles = s
            write_graph(path, list(zip(kinds, sizes)), [(e, (lengths[e], angles[e])) for e in sedges])
            patterns.append(path)
        sizes = []
        for d in range(args.drawings):
            size = 200 + (1800 * d) // max(1, args.drawings - 1)
            nodes, edges = drawing(rng, symbols, size)
            path = os.path.join(work, "drawing%02d.gml" % d)
            write_graph(path, nodes, edges)
            targets.append(path)
            sizes.append(len(nodes))
        weights = os.path.join(work, "weights.txt")
        with open(weights, "w") as f:
            f.write("nodes_features_weights\nkind 4\nsize 1\nedges_features_weights\nlength 0.5\nangle 0.02\n")
        with open(os.path.join(work, "patterns.txt"), "w") as f:
            f.write("".join(p + "\n" for p in patterns))
        with open(os.path.join(work, "targets.txt"), "w") as f:
            f.write("".join(t + "\n" for t in targets))
        pairs = len(patterns) * len(targets)
        cores = len(os.sched_getaffinity(0))
        print("%d symbols (5-12 nodes) x %d drawings (%d-%d nodes): %d pairs, 3 solutions each, cut 1"
              % (len(patterns), len(targets), min(sizes), max(sizes), pairs))

        def batch(threads):
            out = os.path.join(work, "results%d.jsonl" % threads)
            if os.path.exists(out):
                os.remove(out)
            return timed([os.path.join(bin_dir, "matchpairs"), "-q", "--patterns", os.path.join(work, "patterns.txt"),
                          "--targets", os.path.join(work, "targets.txt"), "-w", weights, "-S", "3", "-C", "1",
                          "-j", str(threads), "-o", out])

        one = batch(1)
        print("matchpairs, 1 core:      %8.1f pairs/s  (%.1f s)" % (pairs / one, one))
        allc = batch(cores)
        print("matchpairs, %2d cores:    %8.1f pairs/s  (%.1f s)" % (cores, pairs / allc, allc))

        # The launcher once per pair, in its own directory holding the programs.
        run_dir = os.path.join(work, "launcher")
        os.mkdir(run_dir)
        for prog in ("Tessera", "corvel", "kestrel"):
            os.symlink(os.path.join(bin_dir, prog), os.path.join(run_dir, prog))
        sample = [(patterns[k % len(patterns)], targets[(k * 7) % len(targets)]) for k in range(args.sample)]
        t0 = time.perf_counter()
        for p, t in sample:
            subprocess.run(["./Tessera", p, t, weights, "1", "3"], cwd=run_dir, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
        launched = time.perf_counter() - t0
        print("Tessera once per pair:   %8.1f pairs/s  (%d sampled pairs in %.1f s)"
              % (len(sample) / launched, len(sample), launched))
        print("matchpairs speed-up over the launcher: %.1fx on 1 core, %.1fx on %d cores"
              % ((pairs / one) / (len(sample) / launched), (pairs / allc) / (len(sample) / launched), cores))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
