#!/usr/bin/env python3
"""Scale of large easy inputs for kestrel: the time (wall and user CPU) and
peak memory of the whole process, and the search nodes, for growing sizes,
for one program or two side by side (before | after).

Rows:
  isolated  a pattern of N isolated nodes against a target of M nodes
            without edges, every distance 0, every creation cost 1e9 (all
            but M pattern nodes are deleted, and every choice ties)
  kinds     the same with nodes of three kinds on both sides: distance 0
            between nodes of one kind, else 1
  planted   a noisy copy of a 5-30 node pattern in a sparse target of
            20,000-100,000 nodes (solver_families.py planted)
  sparse    a large sparse pattern planted in a large sparse target

Usage: solver_scale_bench.py [KESTREL [KESTREL2]] [--rows isolated,kinds,planted,sparse]
       [--sizes N,N,...] [--targets M,M,...] [--cache DIR] [--limit S]
The generated models are kept in --cache (default: a temporary folder); the
largest planted ones take a few minutes to write the first time.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import solver_families  # noqa: E402
import solver_family_bench  # noqa: E402


def isolated_model(path, n, m, kinds=1):
    """Node i of either graph is of kind i % kinds."""
    graph = lambda k: ("Graph {\nnbVertices = %d\ncreationCost {\n" % k + "\t1000000000.000000\n" * k +
                       "}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n")
    rows = ["".join("\t%f" % (0 if j % kinds == kind else 1) for j in range(m)) + "\n" for kind in range(kinds)]
    with open(path, "w") as f:
        f.write(graph(n) + graph(m) + "VerticesDistances {\n")
        for i in range(n):
            f.write(rows[i % kinds])
        f.write("}\nEdgesDistances {\n}\n")


def cached(cache, name, write):
    d = os.path.join(cache, name)
    path = os.path.join(d, "model.txt")
    if not os.path.exists(path):
        tmp = d + ".part"
        os.makedirs(tmp, exist_ok=True)
        write(os.path.join(tmp, "model.txt"))
        os.replace(tmp, d)
    return path


def family(name, gen):
    return lambda path: solver_families.generate([name, os.path.dirname(path), "--seed", "1"] + gen)


def rows(a):
    r = []
    if "isolated" in a.rows:
        for m in [int(x) for x in a.targets.split(",")]:
            for n in [int(x) for x in a.sizes.split(",")]:
                r.append(("isolated", "%6d vs %4d" % (n, m), "isolated-%d-%d" % (n, m),
                          lambda path, n=n, m=m: isolated_model(path, n, m)))
    if "kinds" in a.rows:
        for n in [int(x) for x in a.sizes.split(",")]:
            r.append(("kinds", "%6d vs %4d" % (n, 100), "kinds-%d-100" % n,
                      lambda path, n=n: isolated_model(path, n, 100, 3)))
    if "planted" in a.rows:
        for p, t in [(5, 20000), (30, 20000), (10, 50000), (30, 50000), (5, 100000), (30, 100000)]:
            gen = ["--pattern", str(p), "--target", str(t), "--copies", "5"]
            r.append(("planted", "%6d in %6d" % (p, t), "planted-%d-%d" % (p, t), family("planted", gen)))
    if "sparse" in a.rows:
        for p, t in [(200, 2000), (500, 5000), (1000, 10000)]:
            gen = ["--pattern", str(p), "--target", str(t), "--copies", "2"]
            r.append(("sparse", "%6d in %6d" % (p, t), "sparse-%d-%d" % (p, t), family("planted", gen)))
    return r


def run(kestrel, model, limit):
    """(wall seconds, user CPU seconds, peak resident MB, search nodes or None, timed out)."""
    with tempfile.NamedTemporaryFile("r") as peak:
        # /usr/bin/time measures the program alone (a child forked from this
        # process would count this process's memory too).
        t0 = time.perf_counter()
        r = subprocess.run(["/usr/bin/time", "-f", "%M %U", "-o", peak.name, kestrel, "-V", "1", "-t", str(limit), model],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - t0
        if r.returncode != 0:
            raise RuntimeError("%s %s: status %d: %s" % (kestrel, model, r.returncode, r.stderr))
        kb, user = [float(x) for x in peak.read().split()[-2:]]
    nodes, timeout, _ = solver_family_bench.parse_run(r.stderr)
    return wall, user, kb / 1024.0, nodes, timeout


def main():
    ap = argparse.ArgumentParser()
    default = os.path.join(HERE, "..", "build", "release", "bin", "kestrel")
    ap.add_argument("kestrel", nargs="*", default=[default])
    ap.add_argument("--rows", default="isolated,kinds,planted,sparse")
    ap.add_argument("--sizes", default="200,2000,10000,20000,40000,80000")
    ap.add_argument("--targets", default="1,3,100")
    ap.add_argument("--cache", help="keep generated models here (default: a temporary folder)")
    ap.add_argument("--limit", type=float, default=120, help="time limit per run (-t), seconds")
    a = ap.parse_args()
    print("time of the whole process (wall and user CPU, s), peak resident memory (MB), search nodes; "
          "t/o: stopped by the time limit of %g s; load %s" % (a.limit, os.getloadavg()[0]))
    print("%-9s %-16s" % ("row", "size") + " | ".join("%8s %8s %9s %10s" % ("wall s", "user s", "peak MB", "nodes")
                                                      for _ in a.kestrel))
    with tempfile.TemporaryDirectory() as tmp:
        cache = a.cache or tmp
        for fam, label, key, write in rows(a):
            model = cached(cache, key, write)
            cells = []
            for k in a.kestrel:
                wall, user, peak, nodes, timeout = run(k, model, a.limit)
                cells.append("%8.2f %8.2f %9.1f %10s" % (wall, user, peak, "t/o" if timeout else nodes))
            print("%-9s %-16s" % (fam, label) + " | ".join(cells), flush=True)


if __name__ == "__main__":
    main()
