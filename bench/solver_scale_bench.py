#!/usr/bin/env python3
"""Scale of trivial inputs for kestrel: a pattern of N isolated nodes against
a target of M nodes without edges, every distance 0 and every creation cost
1e9 (so all but M pattern nodes are deleted, and every choice of which ties).
Prints the wall time of the whole process, the time kestrel reports for the
search and its search nodes, for growing N. Usage:
solver_scale_bench.py [KESTREL] [--targets M] [--sizes N,N,...]
"""
import argparse
import os
import re
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def model(n, m):
    graph = lambda k: ("Graph {\nnbVertices = %d\ncreationCost {\n" % k + "\t1000000000.000000\n" * k +
                       "}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n")
    return (graph(n) + graph(m) + "VerticesDistances {\n" + ("\t0.000000" * m + "\n") * n +
            "}\nEdgesDistances {\n}\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kestrel", nargs="?", default=os.path.join(HERE, "..", "build", "release", "bin", "kestrel"))
    ap.add_argument("--targets", type=int, default=1)
    ap.add_argument("--sizes", default="2500,5000,10000,20000,40000")
    a = ap.parse_args()
    print("N isolated pattern nodes, %d target nodes, no edges, distances 0, creation costs 1e9" % a.targets)
    print("%8s %10s %12s %14s" % ("N", "wall s", "search s", "search nodes"))
    with tempfile.TemporaryDirectory() as tmp:
        for n in [int(x) for x in a.sizes.split(",")]:
            path = os.path.join(tmp, "model.txt")
            with open(path, "w") as f:
                f.write(model(n, a.targets))
            t0 = time.perf_counter()
            p = subprocess.run([a.kestrel, "-V", "1", "-t", "120", path], capture_output=True, text=True)
            wall = time.perf_counter() - t0
            m = re.search(r"optimal, ([0-9.]+) s, ([0-9]+) search nodes", p.stderr)
            search, nodes = (m.group(1), m.group(2)) if m else ("-", "-")
            print("%8d %10.2f %12s %14s" % (n, wall, search, nodes), flush=True)


if __name__ == "__main__":
    main()
