#!/usr/bin/env python3
"""Speed-up of kestrel on 1, 2, 4 and 8 threads (-j) on the hard families.

Usage: solver_threads_bench.py [KESTREL] [--threads 1,2,4,8] [--limit S]
                               [--family F ...] [--match TEXT] [--cache DIR]

Runs the rows of solver_family_bench.py that take long enough to go over to
threads (deletion, nomatch, chem with -m ged, si, planted), each instance once
per thread count, one run at a time. Prints per row the median wall time of
the whole process for each thread count, the speed-up of the medians against
one thread, the median search nodes for one and for the most threads (the
work a search spreads over threads grows somewhat with their number), the
runs the time limit stopped, and DIFFERENT where the standard output of an
instance is not byte for byte the same on every thread count (there must be
none, time-outs aside). The machine's load average is printed at the start and
at the end: other work on the machine takes cores from the threads.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import solver_families  # noqa: E402
from solver_family_bench import instance, instance_cache, parse_run  # noqa: E402


def rows():
    """(family, label, generator arguments, kestrel arguments, seeds)"""
    r = []
    for p, pe, t, te in [(10, 14, 40, 80), (12, 16, 60, 120)]:
        r.append(("deletion", "%2d/%2d vs %3d/%3d" % (p, pe, t, te),
                  ["--pattern", str(p), "--pattern-edges", str(pe), "--target", str(t), "--target-edges", str(te)],
                  [], 3))
    for p, pe, t, te in [(12, 15, 150, 190), (14, 18, 200, 250)]:
        r.append(("nomatch", "%2d/%2d vs %3d/%3d" % (p, pe, t, te),
                  ["--pattern", str(p), "--pattern-edges", str(pe), "--target", str(t), "--target-edges", str(te)],
                  [], 3))
    for n, edits in [(25, 8), (30, 8), (35, 6)]:
        r.append(("chem", "%2d atoms, %d edits" % (n, edits), ["--pattern", str(n), "--edits", str(edits)],
                  ["-m", "ged"], 3))
    for shape, deg in [("random", 3.0), ("geometric", 6.0), ("grid", 0)]:
        for miss in (False, True):
            r.append(("si", "%-9s 40 in 1000%s" % (shape, " miss" if miss else ""),
                      ["--shape", shape, "--degree", str(deg), "--pattern", "40", "--target", "1000", "--extra", "4"]
                      + (["--miss"] if miss else []), [], 2))
    for p, t in [(30, 5000), (30, 20000)]:
        r.append(("planted", "%2d in %5d" % (p, t), ["--pattern", str(p), "--target", str(t), "--copies", "5"], [], 2))
    r.append(("planted", "15 in   250 -S 50 -C 2", ["--pattern", "15", "--target", "250", "--copies", "5"],
              ["-S", "50", "-C", "2"], 2))
    return r


def run(kestrel, threads, args, model, limit):
    t0 = time.perf_counter()
    p = subprocess.run([kestrel, "-V", "1", "-j", str(threads), "-t", str(limit)] + args + [model],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - t0
    if p.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (model, p.returncode, p.stderr))
    nodes, timeout, _ = parse_run(p.stderr)
    return elapsed, nodes, timeout, p.stdout


def median_or_dash(values, form):
    values = [v for v in values if v is not None]
    return form % statistics.median(values) if values else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kestrel", nargs="?", default=os.path.join(HERE, "..", "build", "release", "bin", "kestrel"))
    ap.add_argument("--threads", default="1,2,4,8")
    ap.add_argument("--limit", type=float, default=60.0, help="seconds per run (kestrel -t)")
    ap.add_argument("--family", action="append", choices=sorted(solver_families.FAMILIES))
    ap.add_argument("--match", help="only rows whose label contains this text")
    ap.add_argument("--cache", help="keep generated instances here (default: a temporary folder)")
    a = ap.parse_args()
    counts = [int(x) for x in a.threads.split(",")]
    tmp, cache = instance_cache(a.cache)
    print("load average at the start: %.1f %.1f %.1f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))
    print("median wall time in seconds per thread count; speed-up of the medians against %d thread%s; median "
          "search nodes; t/o: runs stopped by the %g s limit" % (counts[0], "s" if counts[0] > 1 else "", a.limit))
    head = "%-8s %-28s %2s" % ("family", "row", "n")
    for c in counts:
        head += " %7s" % ("j%d" % c)
    for c in counts[1:]:
        head += " %6s" % ("x j%d" % c)
    head += " %10s %10s %4s" % ("nodes j%d" % counts[0], "nodes j%d" % counts[-1], "t/o")
    print(head, flush=True)
    differing = 0
    for family, label, gen, kargs, seeds in rows():
        if a.family and family not in a.family:
            continue
        if a.match and a.match not in label:
            continue
        models = [instance(cache, family, gen, seed) for seed in range(1, seeds + 1)]
        results = {c: [run(a.kestrel, c, kargs, m, a.limit) for m in models] for c in counts}
        medians = {c: statistics.median(x[0] for x in results[c]) for c in counts}
        line = "%-8s %-28s %2d" % (family, label, len(models))
        for c in counts:
            line += " %7.3f" % medians[c]
        for c in counts[1:]:
            line += " %6.2f" % (medians[counts[0]] / medians[c])
        line += " %10s %10s %4d" % (median_or_dash([x[1] for x in results[counts[0]]], "%d"),
                                    median_or_dash([x[1] for x in results[counts[-1]]], "%d"),
                                    sum(1 for c in counts for x in results[c] if x[2]))
        for q in range(len(models)):
            outs = {results[c][q][3] for c in counts if not results[c][q][2]}
            if len(outs) > 1:
                differing += 1
                line += "  DIFFERENT seed %d" % (q + 1)
        print(line, flush=True)
    print("load average at the end: %.1f %.1f %.1f" % os.getloadavg())
    if tmp:
        tmp.cleanup()
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
