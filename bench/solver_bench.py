#!/usr/bin/env python3
"""Benchmark of kestrel on generated instances (see solver_gen.py).

For every instance size prints the median wall time of the whole process
over several seeds: to the first proven-optimal solution (-S 1), and to 5
solutions with each cut option (-S 5 -C 1/2/3), with the largest peak
resident memory seen. Usage: solver_bench.py [KESTREL] [--seeds N] [--quick]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "solver_gen.py")

# (label, generator arguments)
SIZES = [
    ("planted  5 in    20", ["planted", "--pattern", "5", "--target", "20", "--copies", "2"]),
    ("planted  8 in    60", ["planted", "--pattern", "8", "--target", "60", "--copies", "3"]),
    ("planted 15 in   250", ["planted", "--pattern", "15", "--target", "250", "--copies", "5"]),
    ("planted 15 in  1000", ["planted", "--pattern", "15", "--target", "1000", "--copies", "5"]),
    ("planted 15 in  2500", ["planted", "--pattern", "15", "--target", "2500", "--copies", "5"]),
    ("planted 15 in  5000", ["planted", "--pattern", "15", "--target", "5000", "--copies", "5"]),
    ("planted  5 in  1000", ["planted", "--pattern", "5", "--target", "1000", "--copies", "5"]),
    ("planted 10 in  1000", ["planted", "--pattern", "10", "--target", "1000", "--copies", "5"]),
    ("planted 20 in  1000", ["planted", "--pattern", "20", "--target", "1000", "--copies", "5"]),
    ("planted 30 in  1000", ["planted", "--pattern", "30", "--target", "1000", "--copies", "5"]),
    ("planted 30 in  5000", ["planted", "--pattern", "30", "--target", "5000", "--copies", "5"]),
    ("random 8/10 vs 60/75", ["random", "--pattern", "8", "--pattern-edges", "10", "--target", "60",
                              "--target-edges", "75"]),
    ("random 10/13 vs 100/125", ["random", "--pattern", "10", "--pattern-edges", "13", "--target", "100",
                                 "--target-edges", "125"]),
    ("cheap 6/8 vs 30/60", ["cheap", "--pattern", "6", "--pattern-edges", "8", "--target", "30",
                            "--target-edges", "60"]),
    ("cheap 8/11 vs 30/60", ["cheap", "--pattern", "8", "--pattern-edges", "11", "--target", "30",
                             "--target-edges", "60"]),
    ("cheap 6/8 vs 60/120", ["cheap", "--pattern", "6", "--pattern-edges", "8", "--target", "60",
                             "--target-edges", "120"]),
]
RUNS = [("first", ["-S", "1"]), ("5 cut1", ["-S", "5", "-C", "1"]), ("5 cut2", ["-S", "5", "-C", "2"]),
        ("5 cut3", ["-S", "5", "-C", "3"])]
LIMIT = 10.0  # seconds per run (kestrel -t); longer runs show as >10s


def peak_kb(kestrel, args, model, tmp):
    """Peak resident kB of one kestrel process, by GNU time (a process forked
    from this interpreter would count the interpreter's pages too); None
    without /usr/bin/time."""
    if not os.path.exists("/usr/bin/time"):
        return None
    out = os.path.join(tmp, "peak")
    with open(model, "rb") as f:
        subprocess.run(["/usr/bin/time", "-o", out, "-f", "%M", kestrel] + args, stdin=f,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        return int(f.read().split()[-1])


def run(kestrel, args, model):
    """Wall seconds of one kestrel process."""
    argv = [kestrel] + args
    with open(model, "rb") as f:
        t0 = time.perf_counter()
        p = subprocess.Popen(argv, stdin=f, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            _, status, _ = os.wait4(p.pid, 0)
        except KeyboardInterrupt:
            p.kill()
            raise
        elapsed = time.perf_counter() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError("kestrel %s failed with status %d on %s" % (args, p.returncode, model))
    return elapsed


def cell(samples):
    m = statistics.median(samples)
    if m >= LIMIT:
        return "%12s" % (">%gs" % LIMIT)
    return "%10.1fms" % (1000 * m)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kestrel", nargs="?", default=os.path.join(HERE, "..", "build", "release", "bin", "kestrel"))
    ap.add_argument("--seeds", type=int, default=3)
    ap.add_argument("--quick", action="store_true", help="first solution only")
    a = ap.parse_args()
    runs = RUNS[:1] if a.quick else RUNS
    print("median wall time over %d seeds, whole process; peak RSS is the largest seen" % a.seeds)
    print("%-24s %9s" % ("instance", "model kB") + "".join("%12s" % r[0] for r in runs) + "%10s" % "peak MB")
    with tempfile.TemporaryDirectory() as tmp:
        for label, gen in SIZES:
            times = {r[0]: [] for r in runs}
            peak = 0
            size = 0
            for seed in range(1, a.seeds + 1):
                d = os.path.join(tmp, "%s-%d" % (label.replace(" ", "_").replace("/", "-"), seed))
                subprocess.run([sys.executable, GEN] + gen + [d, "--seed", str(seed)], check=True)
                model = os.path.join(d, "model.txt")
                size = max(size, os.path.getsize(model))
                for name, args in runs:
                    times[name].append(run(a.kestrel, args + ["-t", str(LIMIT)], model))
                rss = peak_kb(a.kestrel, ["-S", "1", "-t", str(LIMIT)], model, tmp)
                peak = None if rss is None else max(peak, rss)
            cells = "".join(cell(times[r[0]]) for r in runs)
            mem = "%10s" % "n/a" if peak is None else "%10.1f" % (peak / 1024.0)
            print("%-24s %9d" % (label, size // 1024) + cells + mem, flush=True)


if __name__ == "__main__":
    main()
