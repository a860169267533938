#!/usr/bin/env python3
"""Time of whole kestrel runs, where the fixed costs show: start-up, reading
the model, the search's set-up.

Usage: solver_run_time_bench.py KESTREL [KESTREL2] [--family F ...]
                                [--match TEXT] [--seeds N] [--runs R]
                                [--threads N] [--cache DIR]

Runs the single-solution rows of solver_family_bench.py (default: the
planted family) and prints per row the median over R runs (default 8) of
each instance's wall time and processor time (user + system), summed over
the row's instances, in milliseconds, and the search nodes. The programs'
runs alternate (A B A B ...), so that a change of the machine's load hits
both alike. --threads N passes -j N (0: the programs' default, all cores;
default 1); a program that does not know -j runs as it is (on one thread).
With two programs each row also shows after / before.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from solver_family_bench import add_row_arguments, instance, parse_row_arguments, parse_run, rows  # noqa: E402
from solver_node_cost_bench import takes_threads  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_row_arguments(ap)
    ap.add_argument("--seeds", type=int, help="instances per row (default: the family bench's)")
    ap.add_argument("--runs", type=int, default=8, help="runs of each program per instance")
    ap.add_argument("--threads", type=int, default=1, help="-j N (0: the default, all cores)")
    a, progs, tmp, cache = parse_row_arguments(ap)
    families = a.family or ["planted"]
    jobs = [] if a.threads == 0 else ["-j", str(a.threads)]
    base = [[p] + (jobs if takes_threads(p) else []) + ["-V", "1"] for p in progs]
    print("medians of %d runs, summed over each row's instances; threads: %s%s" %
          (a.runs, a.threads or "all cores", "; before | after | after / before" if len(progs) == 2 else ""))
    head = "%-8s %-24s %3s" % ("family", "", "n")
    for _ in progs:
        head += " |%9s %9s %7s" % ("wall ms", "cpu ms", "nodes")
    if len(progs) == 2:
        head += " |%6s %6s" % ("wall", "cpu")
    print(head, flush=True)
    for family, label, gen, kargs, seeds, _quick, _small in rows():
        if family not in families or "-S" in kargs or (a.match and a.match not in label):
            continue
        n = a.seeds or seeds
        totals = [[0.0, 0.0, 0] for _ in progs]
        for seed in range(1, n + 1):
            model = instance(cache, family, gen, seed)
            samples = [([], [], 0) for _ in progs]
            for _ in range(a.runs):
                for q, cmd in enumerate(base):
                    wall, cpu, nodes = measure(cmd + kargs + [model])
                    samples[q][0].append(wall)
                    samples[q][1].append(cpu)
                    samples[q] = (samples[q][0], samples[q][1], nodes)
            for q in range(len(progs)):
                totals[q][0] += statistics.median(samples[q][0])
                totals[q][1] += statistics.median(samples[q][1])
                totals[q][2] += samples[q][2]
        line = "%-8s %-24s %3d" % (family, label.strip(), n)
        for wall, cpu, nodes in totals:
            line += " |%9.2f %9.2f %7d" % (wall * 1e3, cpu * 1e3, nodes)
        if len(progs) == 2:
            ratio = lambda x, y: "%.2f" % (y / x) if x else "-"
            line += " |%6s %6s" % (ratio(totals[0][0], totals[1][0]), ratio(totals[0][1], totals[1][1]))
        print(line, flush=True)
    if tmp:
        tmp.cleanup()
    return 0


def measure(cmd):
    """(wall seconds, processor seconds of the process, search nodes)."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    stderr = proc.stderr.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (" ".join(cmd), proc.returncode, stderr))
    return wall, usage.ru_utime + usage.ru_stime, parse_run(stderr)[0] or 0


if __name__ == "__main__":
    sys.exit(main())
