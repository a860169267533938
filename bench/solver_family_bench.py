#!/usr/bin/env python3
"""kestrel on the hard instance families of solver_families.py.

Usage: solver_family_bench.py [KESTREL [KESTREL2]] [--quick] [--family F ...] [--match TEXT] [--small]
                              [--extra ARGS] [--limit S] [--jobs N] [--cache DIR]
                              [--mip] [--mip-sequences] [--mip-check] [--only-mip]

For every row (a family at one size and one set of options) prints the
number of instances, the median and largest wall time of the whole process,
the median and largest search-node count (summed over the solutions, as
kestrel -V 1 reports them; "-" where the run printed none) and the runs the
time limit (-t) stopped; rows asking for several solutions (-S) also show
the median and least number of solutions proven optimal. With two programs, each row shows both (before /
after) and the optimal costs they prove are compared: a difference is
reported as MISMATCH.

CBC on the textbook integer program (solver_mip.py), beside the last
program given: with --mip the rows marked small are handed to CBC (one
solution), its time shown beside, and its proven optimum compared with
kestrel's. With --mip-sequences the rows asking for several solutions (-S)
are solved by CBC as a sequence under the same cut and the same time limit
for the whole sequence (CBC's own time, the writing of the LP files left
out); its median and largest time, time-outs and solutions proven are
shown, and the proven costs are compared with kestrel's as far as ties
cannot make them part: under cut 1 all of them (the k-th cheapest node map
has one cost), under cuts 2 and 3 up to the first solution where both have
equal cost but different node maps. With --mip-check kestrel's own output
on the -S rows (the first --check-seeds seeds) is checked solution by
solution against CBC's optimum under kestrel's own earlier cuts
(solver_mip.py --check, --check-limit seconds per CBC run); every MISMATCH
names the instance and the solution. --only-mip skips the rows CBC is not
run on; --small keeps only the rows marked small, and --extra adds kestrel
arguments to every row (--small --extra "-S 10 -C 2" --mip-sequences: CBC's
sequences on the small rows).
--quick runs fewer seeds, drops the largest sizes and caps runs at 5 s, so
that the whole bench takes a few minutes.
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import solver_families  # noqa: E402
import solver_mip  # noqa: E402

# (family, label, generator arguments, kestrel arguments, seeds, in quick mode, MIP-sized)
# quick: True keeps the row in --quick (with fewer seeds), False drops it.
S50 = [("-S 50 -C %d" % c, ["-S", "50", "-C", str(c)]) for c in (1, 2, 3)]


def planted(p, t, copies=5):
    return ["--pattern", str(p), "--target", str(t), "--copies", str(copies)]


def rows():
    r = []
    add = lambda *row: r.append(row)
    # planted symbols: 5-30 pattern nodes in 50-20,000 target nodes
    for p, t, quick in [(5, 50, True), (8, 60, True), (15, 250, True), (5, 1000, True), (15, 1000, True),
                        (30, 1000, True), (15, 5000, False), (30, 5000, True), (10, 20000, False),
                        (30, 20000, False)]:
        add("planted", "%2d in %5d" % (p, t), planted(p, t), [], 3, quick, p <= 8 and t <= 60)
    for name, args in S50:
        add("planted", "15 in   250 " + name, planted(15, 250), args, 3, name.endswith("3"), False)
    # deletion-heavy: creation costs comparable to the distances
    for p, pe, t, te, quick in [(6, 8, 30, 60, True), (8, 11, 30, 60, True), (10, 14, 40, 80, True),
                                (12, 16, 60, 120, False)]:
        add("deletion", "%2d/%2d vs %3d/%3d" % (p, pe, t, te),
            ["--pattern", str(p), "--pattern-edges", str(pe), "--target", str(t), "--target-edges", str(te)],
            [], 5, quick, p <= 6)
    for name, args in S50:
        add("deletion", " 6/ 8 vs  30/ 60 " + name,
            ["--pattern", "6", "--pattern-edges", "8", "--target", "30", "--target-edges", "60"], args, 3,
            name.endswith("1"), False)
    # no planted match: random costs, 8-14 pattern nodes in 60-200 target nodes (and, beyond, 2,000), 1e9 deletions
    for p, pe, t, te, quick in [(8, 10, 60, 75, True), (10, 13, 100, 125, True), (12, 15, 150, 190, True),
                                (14, 18, 200, 250, False), (14, 18, 2000, 2600, False)]:
        add("nomatch", "%2d/%2d vs %4d/%4d" % (p, pe, t, te),
            ["--pattern", str(p), "--pattern-edges", str(pe), "--target", str(t), "--target-edges", str(te)],
            [], 5, quick, p <= 8)
    # real symbols in drawings, small creation costs
    grec = lambda t: ["--target", str(t), "--node-scalar", "1", "--edge-scalar", "0.5", "--lost", "2"]
    for t, quick in [(50, True), (200, True), (800, True), (3000, False)]:
        add("grec", "drawing %4d" % t, grec(t), [], 5, quick, t <= 50)
    for name, args in S50:
        add("grec", "drawing  200 " + name, grec(200), args, 3, name.endswith("3"), False)
    add("grec", "drawing  800 -C 3 -S 5", grec(800), ["-C", "3", "-S", "5"], 5, True, False)
    # graph-edit pairs of molecule-like graphs
    for lo, hi, edits, quick in [(15, 20, 4, True), (21, 30, 4, True), (21, 30, 8, True), (31, 40, 6, False)]:
        for n in sorted({lo, (lo + hi) // 2, hi}):
            add("chem", "%2d atoms, %d edits" % (n, edits),
                ["--pattern", str(n), "--edits", str(edits)], ["-m", "ged"], 3, quick, n <= 15)
    for name, args in S50:
        add("chem", "20 atoms, 4 edits " + name, ["--pattern", "20", "--edits", "4"], ["-m", "ged"] + args, 3,
            name.endswith("2"), False)
    # subgraph isomorphism: distances 0, deletions forbidden
    for shape, deg in [("random", 3.0), ("geometric", 6.0), ("grid", 0)]:
        for p, t, extra, quick in [(10, 100, 2, True), (20, 1000, 3, True), (30, 2000, 4, False),
                                   (40, 1000, 4, True), (40, 2000, 4, False), (40, 5000, 4, False)]:
            for miss in (False, True):
                gen = ["--shape", shape, "--degree", str(deg), "--pattern", str(p), "--target", str(t),
                       "--extra", str(extra)] + (["--miss"] if miss else [])
                add("si", "%-9s %2d in %4d%s" % (shape, p, t, " miss" if miss else ""), gen, [], 6, quick,
                    p <= 10 and t <= 100)
    return r


def parse_run(stderr):
    """(search nodes or None, timed out, proven costs) from -V 1 output."""
    nodes, costs = None, []
    for m in re.finditer(r"solution \d+: cost (\S+), (optimal|not proven[^,]*), [0-9.]+ s, (\d+) search nodes",
                         stderr):
        nodes = (nodes or 0) + int(m.group(3))
        if m.group(2) == "optimal":
            costs.append(float(m.group(1)))
    for m in re.finditer(r"solution \d+: none found, [0-9.]+ s, (\d+) search nodes", stderr):
        nodes = (nodes or 0) + int(m.group(1))
    return nodes, "time limit reached" in stderr, costs


def run_kestrel(kestrel, args, model, limit):
    """(wall time, search nodes, timed out, proven costs, its standard output and error) of one run."""
    t0 = time.perf_counter()
    r = subprocess.run([kestrel, "-V", "1", "-t", str(limit)] + args + [model], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - t0
    if r.returncode != 0:
        raise RuntimeError("%s %s %s: status %d: %s" % (kestrel, " ".join(args), model, r.returncode, r.stderr))
    nodes, timeout, costs = parse_run(r.stderr)
    return elapsed, nodes, timeout, costs, r.stdout + r.stderr


def option(args, name, default):
    """The integer value of option NAME in a row's kestrel arguments (the last one given, as kestrel takes it)."""
    at = [q for q, w in enumerate(args[:-1]) if w == name]
    return int(args[at[-1] + 1]) if at else default


def sequence_difference(text, cbc, cbc_end, cut):
    """Where CBC's sequence (solver_mip.sequence) and kestrel's (its output
    text) prove different costs before ties can make them part (see the
    module's text): None, or a message."""
    kest, exhausted = solver_mip.parse_kestrel(text)
    for q, (k, c) in enumerate(zip(kest, cbc)):
        if k["status"] != "optimal" or c[1] != "optimal":
            return None
        if not solver_mip.same_cost(k["cost"], c[0]):
            return "solution %d: kestrel %.6f, CBC %.6f" % (q + 1, k["cost"], c[0])
        if cut != 1 and k["nodes"] != c[3]:
            return None
    proven = lambda sols, key: sum(1 for x in sols if key(x) == "optimal")
    if exhausted and proven(cbc, lambda x: x[1]) > len(kest):
        return "kestrel found no matching after solution %d, CBC did" % len(kest)
    if cbc_end == "infeasible" and proven(kest, lambda x: x["status"]) > len(cbc):
        return "CBC found no matching after solution %d, kestrel did" % len(cbc)
    return None


def instance(cache, family, gen, seed):
    key = hashlib.sha1(repr((family, gen, seed)).encode()).hexdigest()[:16]
    d = os.path.join(cache, "%s-%s" % (family, key))
    path = os.path.join(d, "model.txt")
    if not os.path.exists(path):
        tmp = d + ".part"
        solver_families.generate([family, tmp, "--seed", str(seed)] + gen)
        os.replace(tmp, d)
    return path


def instance_cache(folder):
    """(temporary folder to clean up or None, the folder for generated instances)"""
    tmp = None
    if not folder:
        tmp = tempfile.TemporaryDirectory()
        folder = tmp.name
    os.makedirs(folder, exist_ok=True)
    return tmp, folder


def fmt_time(samples, limit):
    if not samples:
        return "-"
    return "%.3f" % statistics.median(samples)


def fmt_nodes(vals):
    vals = [v for v in vals if v is not None]
    if not vals:
        return "-", "-"
    return "%d" % statistics.median(vals), "%d" % max(vals)


def add_row_arguments(ap):
    """The programs to run, which rows of rows() to run them on, and where their instances are kept."""
    ap.add_argument("kestrel", nargs="*", help="one program, or two to compare (before, after)")
    ap.add_argument("--family", action="append", choices=sorted(solver_families.FAMILIES),
                    help="only the rows of this family (may be given more than once)")
    ap.add_argument("--match", help="only rows whose label contains this text")
    ap.add_argument("--cache", help="keep generated instances here (default: a temporary folder)")


def finish(tmp, mismatches):
    """Removes the temporary instance folder (if any); the exit status: 1 where proven costs differed."""
    if tmp:
        tmp.cleanup()
    if mismatches:
        print("\n%d cost mismatches" % mismatches)
        return 1
    return 0


def parse_row_arguments(ap):
    """(arguments, programs, temporary folder or None, instance folder) of a parser with add_row_arguments."""
    a = ap.parse_args()
    return (a, programs(ap, a)) + instance_cache(a.cache)


def programs(ap, a):
    """The programs given (the one built here by default); at most two."""
    progs = a.kestrel or [os.path.join(HERE, "..", "build", "release", "bin", "kestrel")]
    if len(progs) > 2:
        ap.error("at most two programs")
    return progs


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_row_arguments(ap)
    ap.add_argument("--quick", action="store_true", help="fewer seeds and rows, 5 s runs: a few minutes")
    ap.add_argument("--limit", type=float, help="seconds per run (kestrel -t); 10, or 5 with --quick")
    ap.add_argument("--jobs", type=int, default=1, help="instances run side by side (times are noisier)")
    ap.add_argument("--mip", action="store_true", help="also CBC on the small rows (one solution)")
    ap.add_argument("--mip-sequences", action="store_true",
                    help="also CBC's sequence on the rows asking for several solutions (-S), within the same limit")
    ap.add_argument("--mip-check", action="store_true",
                    help="check kestrel's solutions on the -S rows against CBC under kestrel's own earlier cuts")
    ap.add_argument("--check-seeds", type=int, default=1, help="--mip-check: the first N seeds of each row (1)")
    ap.add_argument("--check-limit", type=float, default=60.0, help="--mip-check: seconds per CBC run (60)")
    ap.add_argument("--only-mip", action="store_true", help="only the rows that CBC is run on")
    ap.add_argument("--small", action="store_true", help="only the rows marked small (sized for CBC)")
    ap.add_argument("--extra", default="", metavar="ARGS",
                    help="kestrel arguments added to every row, e.g. '-S 10 -C 2' (after the row's own, so they win)")
    a, progs, tmp, cache = parse_row_arguments(ap)
    limit = a.limit or (5.0 if a.quick else 10.0)
    print("wall time of the whole process in seconds (median, max); search nodes summed over the solutions;")
    print("t/o: runs stopped by the time limit of %g s%s" % (limit, "; before | after" if len(progs) == 2 else ""))
    if a.mip_sequences:
        print("CBC's sequences: CBC's own seconds in all (median, max), time-outs, solutions proven (median/least)")
    pool = concurrent.futures.ThreadPoolExecutor(max(1, a.jobs))
    current = None
    mismatches = 0
    several = lambda fam: "-S" in a.extra.split() or any("-S" in row[3] for row in rows() if row[0] == fam)
    for family, label, gen, kargs, seeds, quick, small in rows():
        if a.family and family not in a.family:
            continue
        if a.match and a.match not in label:
            continue
        if a.quick and not quick or a.small and not small:
            continue
        kargs = kargs + a.extra.split()
        seq = "-S" in kargs
        single_mip = a.mip and small and not seq
        seq_mip = a.mip_sequences and seq
        if a.only_mip and not (single_mip or seq_mip or (a.mip_check and seq)):
            continue
        n = max(1, seeds // 2) if a.quick else seeds
        if family != current:
            current = family
            head = "%-8s %-30s %3s" % (family, "", "n")
            for q in range(len(progs)):
                head += " |%8s %8s %9s %9s %3s" % ("median", "max", "nodes", "max nodes", "t/o")
                if several(family):
                    head += " %7s" % "proven"
            if a.mip or a.mip_sequences:
                head += " |%8s %8s %3s" % ("CBC med", "CBC max", "t/o")
                if a.mip_sequences and several(family):
                    head += " %7s" % "proven"
            print("\n" + head, flush=True)
        models = [instance(cache, family, gen, seed) for seed in range(1, n + 1)]
        results = [list(pool.map(lambda m: run_kestrel(prog, kargs, m, limit), models)) for prog in progs]
        line = "%-8s %-30s %3d" % ("", label, n)
        for res in results:
            times = [x[0] for x in res]
            med, mx = fmt_nodes([x[1] for x in res])
            line += " |%8.3f %8.3f %9s %9s %3d" % (statistics.median(times), max(times), med, mx,
                                                   sum(1 for x in res if x[2]))
            if seq:
                proven = [len(x[3]) for x in res]
                line += " %7s" % ("%d/%d" % (statistics.median_low(proven), min(proven)))
            elif several(family):
                line += " %7s" % ""
        if len(progs) == 2:
            for q, (x, y) in enumerate(zip(*results)):
                if not x[2] and not y[2] and not close(x[3], y[3]):
                    mismatches += 1
                    line += "  MISMATCH seed %d: %s vs %s" % (q + 1, x[3], y[3])
        ged = "ged" in kargs
        if single_mip:
            mip = list(pool.map(lambda m: solver_mip.solve(m, ged, limit), models))
            times = [x[2] for x in mip]
            line += " |%8.3f %8.3f %3d" % (statistics.median(times), max(times),
                                           sum(1 for x in mip if x[1] in ("timeout", "feasible", "unknown")))
            for q, (x, k) in enumerate(zip(mip, results[-1])):
                proven = k[3][:1]
                if x[1] == "optimal" and not k[2] and proven and not close([x[0]], proven):
                    mismatches += 1
                    line += "  CBC MISMATCH seed %d: %s vs %s" % (q + 1, x[0], proven)
        count, cut = option(kargs, "-S", 1), option(kargs, "-C", 1)
        if seq_mip:
            mip = list(pool.map(lambda m: solver_mip.sequence(m, count, cut, ged, limit), models))
            times = [x[2] for x in mip]
            proven = [sum(1 for s in x[0] if s[1] == "optimal") for x in mip]
            line += " |%8.3f %8.3f %3d %7s" % (statistics.median(times), max(times),
                                               sum(1 for x in mip if x[1] == "timeout"),
                                               "%d/%d" % (statistics.median_low(proven), min(proven)))
            for q, (x, k) in enumerate(zip(mip, results[-1])):
                diff = sequence_difference(k[4], x[0], x[1], cut)
                if diff:
                    mismatches += 1
                    line += "  CBC MISMATCH seed %d, %s" % (q + 1, diff)
        print(line, flush=True)
        if a.mip_check and seq:
            for model, k in list(zip(models, results[-1]))[:a.check_seeds]:
                lines = []
                bad, unchecked, n_sols = solver_mip.check(model, k[4], cut, ged, a.check_limit,
                                                          report=lines.append, jobs=a.jobs)
                mismatches += bad
                end = " and the end" if any(ln.startswith("after solution") for ln in lines) else ""
                print("%-8s   check %s: %d solutions%s, %d MISMATCH, %d unchecked (CBC's time limit)" % (
                    "", model, n_sols, end, bad, unchecked), flush=True)
                for ln in lines:
                    if "MISMATCH" in ln:
                        print("%-8s     %s" % ("", ln), flush=True)
    pool.shutdown()
    return finish(tmp, mismatches)


def close(a, b):
    return len(a) == len(b) and all(abs(x - y) <= 1e-6 * max(1.0, abs(x), abs(y)) for x, y in zip(a, b))


if __name__ == "__main__":
    sys.exit(main())
