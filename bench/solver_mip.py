#!/usr/bin/env python3
"""The textbook integer program of a kestrel cost model, solved by CBC.

Usage: solver_mip.py MODEL [-m subgraph|ged] [-t SECONDS] [--lp FILE]
Prints "cost C status S seconds T" (S: optimal, feasible, infeasible,
timeout). Needs `cbc` (Debian coinor-cbc) on PATH.

Variables: x[i,j] = 1 when pattern node i goes to target node j, y[k,l,o] =
1 when pattern edge k goes to target edge l in orientation o (undirected
edges may map either way round). Every pattern node and edge is mapped at
most once (exactly once when it may not be deleted), every target node and
edge is used at most once, and a mapped edge needs both its ends mapped onto
the ends of the target edge. The objective is the cost of the maps plus the
creation cost of whatever is left out: in graph-edit mode also of the target
nodes and edges outside the image. +inf distances are left out as variables.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import time


def read_model(path):
    """Parses the cost-model text: (pattern, target, D, F) where a graph is
    (node costs, edges, edge costs)."""
    with open(path) as f:
        text = f.read()
    pos = [0]
    toks = re.findall(r"[^\s{}=]+|[{}]", text)

    def take():
        t = toks[pos[0]]
        pos[0] += 1
        return t

    def expect(word):
        t = take()
        if t != word:
            raise ValueError("expected %s, got %s" % (word, t))

    def graph():
        expect("Graph"), expect("{"), expect("nbVertices")
        n = int(take())
        expect("creationCost"), expect("{")
        ncost = [float(take()) for _ in range(n)]
        expect("}"), expect("nbEdges")
        m = int(take())
        expect("{")
        edges = []
        for _ in range(m):
            s = int(take())
            expect("->")
            edges.append((s, int(take())))
        expect("}"), expect("creationCost"), expect("{")
        ecost = [float(take()) for _ in range(m)]
        expect("}"), expect("}")
        return ncost, edges, ecost

    pat, tgt = graph(), graph()
    expect("VerticesDistances"), expect("{")
    D = [[float(take()) for _ in tgt[0]] for _ in pat[0]]
    expect("}"), expect("EdgesDistances"), expect("{")
    F = [[float(take()) for _ in tgt[1]] for _ in pat[1]]
    expect("}")
    return pat, tgt, D, F


def write_lp(path, model, ged, directed=False):
    """Writes the integer program in CPLEX LP form; returns the objective's
    constant (LP files carry none). An element of infinite creation cost may
    not be left out: its row says "= 1" and its creation cost counts 0."""
    (pn, pe, pec), (tn, te, tec), D, F = model
    fin = lambda c: 0.0 if math.isinf(c) else c
    tnc = [fin(c) if ged else 0.0 for c in tn]
    tec_ = [fin(c) if ged else 0.0 for c in tec]
    xs, ys, obj = {}, {}, {}
    for i in range(len(pn)):
        for j in range(len(tn)):
            if math.isfinite(D[i][j]):
                xs[i, j] = "x%d_%d" % (i, j)
                obj[xs[i, j]] = D[i][j] - fin(pn[i]) - tnc[j]
    for k, (s, t) in enumerate(pe):
        for l, (a, b) in enumerate(te):
            if not math.isfinite(F[k][l]) or (s == t) != (a == b):
                continue
            orients = [(a, b)] if directed or a == b else [(a, b), (b, a)]
            for o, (x, y) in enumerate(orients):
                if (s, x) in xs and (t, y) in xs:
                    v = "y%d_%d_%d" % (k, l, o)
                    ys[k, l, o] = (v, x, y)
                    obj[v] = F[k][l] - fin(pec[k]) - tec_[l]
    const = sum(map(fin, pn)) + sum(map(fin, pec)) + sum(tnc) + sum(tec_)
    rows = []
    for i in range(len(pn)):
        rows.append(([xs[i, j] for j in range(len(tn)) if (i, j) in xs], "=" if math.isinf(pn[i]) else "<="))
    for j in range(len(tn)):
        rows.append(([xs[i, j] for i in range(len(pn)) if (i, j) in xs],
                     "=" if ged and math.isinf(tn[j]) else "<="))
    by_k, by_l = {}, {}
    for (k, l, o), (v, _, _) in ys.items():
        by_k.setdefault(k, []).append(v)
        by_l.setdefault(l, []).append(v)
    for k in range(len(pe)):
        rows.append((by_k.get(k, []), "=" if math.isinf(pec[k]) else "<="))
    for l in range(len(te)):
        rows.append((by_l.get(l, []), "=" if ged and math.isinf(tec[l]) else "<="))
    with open(path, "w") as f:
        f.write("Minimize\n obj: 0 x_dummy")
        terms = [(v, c) for v, c in obj.items() if c != 0]
        for q, (v, c) in enumerate(terms):
            f.write(" %s %.12g %s" % ("+" if c >= 0 else "-", abs(c), v))
            if q % 8 == 7:
                f.write("\n")
        f.write("\nSubject To\n")
        for q, (vs, sense) in enumerate(rows):
            if vs:
                f.write(" r%d: %s %s 1\n" % (q, " + ".join(vs), sense))
            elif sense == "=":
                f.write(" r%d: x_dummy = 1\n" % q)  # cannot hold: no matching
        q = 0
        # A mapped edge needs its ends mapped onto the target edge's ends.
        for (k, l, o), (v, x, y) in ys.items():
            s, t = pe[k]
            f.write(" e%d: %s - %s <= 0\n" % (q, v, xs[s, x]))
            q += 1
            if s != t:
                f.write(" e%d: %s - %s <= 0\n" % (q, v, xs[t, y]))
                q += 1
        f.write("Bounds\n 0 <= x_dummy <= 0\nBinary\n")
        allv = list(xs.values()) + [v for v, _, _ in ys.values()]
        for q in range(0, len(allv), 10):
            f.write(" " + " ".join(allv[q:q + 10]) + "\n")
        f.write("End\n")
    return const


def matching_cost(model, values, ged):
    """The cost of CBC's matching summed from the model itself (the LP
    objective with creation costs of 1e9 keeps too few digits)."""
    (pn, pe, pec), (tn, te, tec), D, F = model
    phi, psi = {}, {}
    for name, val in values.items():
        if val < 0.5:
            continue
        w = name[1:].split("_")
        if name[0] == "x":
            phi[int(w[0])] = int(w[1])
        elif name[0] == "y":
            psi[int(w[0])] = int(w[1])
    cost = sum(D[i][phi[i]] if i in phi else pn[i] for i in range(len(pn)))
    cost += sum(F[k][psi[k]] if k in psi else pec[k] for k in range(len(pe)))
    if ged:
        used_n, used_e = set(phi.values()), set(psi.values())
        cost += sum(c for j, c in enumerate(tn) if j not in used_n)
        cost += sum(c for l, c in enumerate(tec) if l not in used_e)
    return cost


def solve(model_path, ged=False, seconds=60.0, lp_path=None, directed=False):
    """(cost or None, status, seconds) of CBC on the model; the time counts
    CBC's process only, not the writing of the LP file."""
    model = read_model(model_path)
    with tempfile.TemporaryDirectory() as tmp:
        lp = lp_path or os.path.join(tmp, "model.lp")
        const = write_lp(lp, model, ged, directed)
        sol = os.path.join(tmp, "sol.txt")
        t0 = time.perf_counter()
        r = subprocess.run(["cbc", lp, "sec", str(seconds), "solve", "solu", sol],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        elapsed = time.perf_counter() - t0
        status, cost = "unknown", None
        if os.path.exists(sol):
            with open(sol) as f:
                head = f.readline()
                values = {}
                for ln in f:
                    w = ln.split()
                    if len(w) >= 3:
                        values[w[1]] = float(w[2])
            m = re.search(r"objective value\s+(-?[0-9.eE+-]+)", head)
            if head.startswith("Optimal") and m:
                status, cost = "optimal", matching_cost(model, values, ged)
            elif "nfeasible" in head:
                status = "infeasible"
            elif m and "no integer" not in head.lower():
                status, cost = "feasible", matching_cost(model, values, ged)
            else:
                status = "timeout"
        elif "nfeasible" in r.stdout:
            status = "infeasible"
    return cost, status, elapsed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("model")
    ap.add_argument("-m", dest="mode", choices=["subgraph", "ged"], default="subgraph")
    ap.add_argument("-t", dest="seconds", type=float, default=60.0)
    ap.add_argument("-d", dest="directed", action="store_true")
    ap.add_argument("--lp", help="keep the LP file here")
    a = ap.parse_args()
    cost, status, secs = solve(a.model, a.mode == "ged", a.seconds, a.lp, a.directed)
    print("cost %s status %s seconds %.3f" % ("-" if cost is None else "%f" % cost, status, secs))


if __name__ == "__main__":
    sys.exit(main())
