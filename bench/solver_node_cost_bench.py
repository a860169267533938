#!/usr/bin/env python3
"""What a search node of kestrel costs, on one thread.

Usage: solver_node_cost_bench.py [KESTREL [KESTREL2]] [--family F ...]
                                 [--match TEXT] [--seeds N] [--limit S]
                                 [--instructions] [--cache DIR]

Runs the single-solution rows of solver_family_bench.py (default: the
no-planted-match and deletion-heavy families) with -j 1 (where the program knows it), one run at a time,
and prints per row the search nodes and the processor time (user + system)
summed over its instances, and their ratio: microseconds per search node.
With --instructions each run goes through valgrind's callgrind instead,
which counts executed instructions: a figure that does not move with the
machine's load (about 50 times slower to run). With two programs each row
shows both and the ratios after / before; the optimal costs they prove are
compared and a difference is reported as MISMATCH.
"""
import argparse
import functools
import os
import re
import resource
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from solver_family_bench import (add_row_arguments, close, finish, instance, parse_row_arguments,  # noqa: E402
                                 parse_run, rows)


@functools.lru_cache(maxsize=None)
def takes_threads(kestrel):
    """Whether the program knows -j (older ones run on one thread anyway);
    asked once per program."""
    r = subprocess.run([kestrel, "-h"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return "-j" in r.stdout


def run_once(kestrel, kargs, model, limit, instructions):
    """(search nodes, processor seconds, instructions or None, proven costs, timed out)"""
    cmd = [kestrel] + (["-j", "1"] if takes_threads(kestrel) else []) + ["-V", "1", "-t", str(limit)] + kargs + [model]
    if instructions:
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + cmd
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (" ".join(cmd), r.returncode, r.stderr))
    nodes, timeout, costs = parse_run(r.stderr)
    seconds = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    counted = None
    if instructions:
        m = re.search(r"Collected : (\d+)", r.stderr)
        counted = int(m.group(1)) if m else None
    return nodes or 0, seconds, counted, costs, timeout


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_row_arguments(ap)
    ap.add_argument("--seeds", type=int, help="instances per row (default: the family bench's)")
    ap.add_argument("--limit", type=float, default=60.0, help="seconds per run (kestrel -t)")
    ap.add_argument("--instructions", action="store_true", help="count instructions with callgrind")
    a, progs, tmp, cache = parse_row_arguments(ap)
    families = a.family or ["nomatch", "deletion"]
    unit = "instructions" if a.instructions else "processor time"
    print("one thread; search nodes and %s summed over each row's instances%s" %
          (unit, "; before | after | after / before" if len(progs) == 2 else ""))
    head = "%-8s %-24s %3s" % ("family", "", "n")
    per = "Minstr" if a.instructions else "s"
    for _ in progs:
        head += " |%10s %9s %9s" % ("nodes", per, "instr/node" if a.instructions else "us/node")
    if len(progs) == 2:
        head += " |%7s %7s %9s" % ("nodes", per, "per node")
    print(head, flush=True)
    mismatches = 0
    for family, label, gen, kargs, seeds, _quick, _small in rows():
        if family not in families or "-S" in kargs or (a.match and a.match not in label):
            continue
        n = a.seeds or seeds
        models = [instance(cache, family, gen, seed) for seed in range(1, n + 1)]
        results = [[run_once(prog, kargs, m, a.limit, a.instructions) for m in models] for prog in progs]
        line = "%-8s %-24s %3d" % (family, label.strip(), n)
        totals = []
        for res in results:
            nodes = sum(x[0] for x in res)
            cost = sum(x[2] or 0 for x in res) / 1e6 if a.instructions else sum(x[1] for x in res)
            # per node: instructions (cost in millions), or microseconds (cost in seconds)
            per_node = cost * 1e6 / nodes if nodes else float("nan")
            totals.append((nodes, cost, per_node))
            timeouts = sum(1 for x in res if x[4])
            line += (" |%10d %9.1f %9.0f" if a.instructions else " |%10d %9.3f %9.2f") % (nodes, cost, per_node) + ("  (%d t/o)" % timeouts if timeouts else "")
        if len(progs) == 2:
            (n0, c0, p0), (n1, c1, p1) = totals
            ratio = lambda x, y: "%.2f" % (y / x) if x else "-"
            line += " |%7s %7s %9s" % (ratio(n0, n1), ratio(c0, c1), ratio(p0, p1))
            for q, (x, y) in enumerate(zip(*results)):
                if not x[4] and not y[4] and not close(x[3], y[3]):
                    mismatches += 1
                    line += "  MISMATCH seed %d: %s vs %s" % (q + 1, x[3], y[3])
        print(line, flush=True)
    return finish(tmp, mismatches)


if __name__ == "__main__":
    sys.exit(main())
