#!/usr/bin/env python3
"""Exact graph-edit distance over many molecule pairs: a sweep of the chem family.

Usage: solver_chem_sweep.py [KESTREL [KESTREL2]] [--seeds N] [--edits 4,6,8]
                            [--band LO-HI:LIMIT ...] [--threads T] [--jobs N]
                            [--cache DIR] [--slowest K]

Every band is a range of atom counts with its own time limit (-t); each size
of the band is run with each number of edits and N seeds (the generator of
solver_families.py chem, -m ged). For every band and program prints how many
pairs were proven within 1 s, 10 s and the limit, the median and largest wall
time and search-node count, then the slowest pairs (size, edits, seed, time,
search nodes) so that they can be rerun alone:
  solver_families.py chem OUT --pattern SIZE --edits EDITS --seed SEED
With two programs, the optimal costs they prove are compared (MISMATCH).
"""
import argparse
import concurrent.futures
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import solver_family_bench as fb  # noqa: E402


def band(text):
    sizes, _, limit = text.partition(":")
    lo, _, hi = sizes.partition("-")
    return int(lo), int(hi or lo), float(limit or 60)


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3]) if os.path.exists("/proc/loadavg") else "?"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kestrel", nargs="*", help="one program, or two to compare (before, after)")
    ap.add_argument("--seeds", type=int, default=2, help="seeds per size and number of edits")
    ap.add_argument("--edits", default="4,6,8", help="numbers of edits, comma-separated")
    ap.add_argument("--band", action="append", type=band,
                    help="LO-HI:LIMIT atoms and seconds per run (default 21-30:10 and 31-40:60)")
    ap.add_argument("--threads", type=int, default=2, help="kestrel -j (0: not passed, for programs without it)")
    ap.add_argument("--jobs", type=int, default=2, help="pairs run side by side")
    ap.add_argument("--cache", help="keep generated instances here (default: a temporary folder)")
    ap.add_argument("--slowest", type=int, default=5, help="slowest pairs listed per band")
    a = ap.parse_args()
    progs = fb.programs(ap, a)
    bands = a.band or [(21, 30, 10.0), (31, 40, 60.0)]
    edits = [int(e) for e in a.edits.split(",")]
    tmp, cache = fb.instance_cache(a.cache)
    pool = concurrent.futures.ThreadPoolExecutor(max(1, a.jobs))
    print("load before: %s; kestrel -j %d, %d pairs side by side" % (load(), a.threads, a.jobs))
    mismatches = 0
    for lo, hi, limit in bands:
        pairs = [(n, e, s) for n in range(lo, hi + 1) for e in edits for s in range(1, a.seeds + 1)]
        models = [fb.instance(cache, "chem", ["--pattern", str(n), "--edits", str(e)], s) for n, e, s in pairs]
        args = ["-m", "ged"] + (["-j", str(a.threads)] if a.threads > 0 else [])
        results = [list(pool.map(lambda m: fb.run_kestrel(prog, args, m, limit), models)) for prog in progs]
        print("\n%d-%d atoms, %d pairs, limit %g s (load %s)" % (lo, hi, len(pairs), limit, load()))
        print("%-40s %5s %5s %6s %8s %8s %9s %9s" % ("program", "<=1s", "<=10s", "proven", "median", "max",
                                                     "nodes", "max nodes"))
        for prog, res in zip(progs, results):
            proven = [x[0] for x in res if not x[2]]
            times = [x[0] for x in res]
            med, mx = fb.fmt_nodes([x[1] for x in res])
            print("%-40s %5d %5d %6d %8.3f %8.3f %9s %9s" % (
                prog[-40:], sum(1 for t in proven if t <= 1), sum(1 for t in proven if t <= 10), len(proven),
                statistics.median(times), max(times), med, mx))
            slow = sorted(range(len(pairs)), key=lambda q: -res[q][0])[:a.slowest]
            print("  slowest: " + "; ".join("%d atoms %d edits seed %d %.2f s %s nodes%s" % (
                pairs[q] + (res[q][0], res[q][1], " t/o" if res[q][2] else "")) for q in slow))
        if len(progs) == 2:
            for q, (x, y) in enumerate(zip(*results)):
                if not x[2] and not y[2] and not fb.close(x[3], y[3]):
                    mismatches += 1
                    print("  MISMATCH %d atoms %d edits seed %d: %s vs %s" % (pairs[q] + (x[3], y[3])))
    pool.shutdown()
    if tmp:
        tmp.cleanup()
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
