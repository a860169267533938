#!/usr/bin/env python3
"""The textbook integer program of a kestrel cost model, solved by CBC.

Usage: solver_mip.py MODEL [-m subgraph|ged] [-d] [-t SECONDS] [--lp FILE]
       solver_mip.py MODEL -S COUNT [-C CUT] [-m ...] [-d] [-t SECONDS] [--lp-dir DIR]
       solver_mip.py MODEL --check KESTREL_OUTPUT [-C CUT] [-m ...] [-d] [-t SECONDS] [--jobs N]

One solution: prints "cost C status S seconds T" (S: optimal, feasible,
infeasible, timeout). Needs `cbc` (Debian coinor-cbc) on PATH. CBC looks at
its clock only between steps: a run still going a second past its limit is
ended, as a time-out.

A sequence (-S COUNT, -C CUT as for kestrel): solution k is CBC's optimum of
the program restricted by the cuts of CBC's own solutions 1..k-1. Cut 1
adds a no-good row per earlier node map phi (with D its deleted nodes),
  sum over i outside D of x[i,phi(i)] + sum over i in D of (1 - sum_j x[i,j]) <= n1 - 1;
cut 2 leaves out the variables of every pair (i, phi(i)) used before, cut 3
those of every target node used before, and under cuts 2 and 3 an earlier
map that deleted everything gets the same no-good row (no node map comes
twice). Prints a line per solution (cost, status, CBC's seconds) and a total;
-t is the time limit of the whole sequence, counted in CBC's own processes
(not the writing of the LP files), and the sequence ends at the first
solution the limit stopped, or when no further matching exists.

Checking kestrel (--check FILE, "-" for standard input): FILE holds kestrel's
output for MODEL (solution blocks or --json lines; its -V 1 lines on
standard error may be mixed in, which tells whether it ended for want of a
further matching). Each solution k is checked as a matching (injective maps,
edges onto target edges that join their ends' images, finite cost, the cuts
of kestrel's own solutions 1..k-1, the printed cost recomputed), and its
cost against CBC's optimum under those same cuts; where kestrel said no
further matching exists, CBC must find none either. -t is then the limit of
each CBC run (--jobs of them side by side). Every difference is printed as
MISMATCH (exit status 1).

Variables: x[i,j] = 1 when pattern node i goes to target node j, y[k,l,o] =
1 when pattern edge k goes to target edge l in orientation o (undirected
edges may map either way round). Every pattern node and edge is mapped at
most once (exactly once when it may not be deleted), every target node and
edge is used at most once, and a mapped edge needs both its ends mapped onto
the ends of the target edge. The objective is the cost of the maps plus the
creation cost of whatever is left out: in graph-edit mode also of the target
nodes and edges outside the image. +inf distances are left out as variables.
Costs of CBC's solutions are summed again from the model (exactly, rounded
once, as kestrel sums them), not taken from CBC's objective.
"""
import argparse
import concurrent.futures
import json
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


def same_cost(a, b):
    """Two costs of one model agree: within the six-decimal rounding of
    kestrel's solution blocks and a few units in the last place of large sums."""
    return abs(a - b) <= 7e-7 + 5e-16 * max(abs(a), abs(b))


def write_terms(f, terms):
    """Writes "+ c v" terms, eight to a line."""
    for q, (c, v) in enumerate(terms):
        f.write(" %s %s%s" % ("+" if c >= 0 else "-", "" if abs(c) == 1 else "%.12g " % abs(c), v))
        if q % 8 == 7:
            f.write("\n")


class Program:
    """The integer program of one model, written again for each solution of
    a sequence with the pairs its cuts leave out and its no-good rows."""

    def __init__(self, model, ged, directed=False):
        self.model, self.ged, self.directed = model, ged, directed
        (pn, pe, pec), (tn, te, tec), D, F = model
        fin = lambda c: 0.0 if math.isinf(c) else c
        tnc = [fin(c) if ged else 0.0 for c in tn]
        tec_ = [fin(c) if ged else 0.0 for c in tec]
        self.xs, self.ys, self.obj = {}, {}, {}
        for i in range(len(pn)):
            for j in range(len(tn)):
                if math.isfinite(D[i][j]):
                    self.xs[i, j] = "x%d_%d" % (i, j)
                    self.obj[self.xs[i, j]] = D[i][j] - fin(pn[i]) - tnc[j]
        for k, (s, t) in enumerate(pe):
            for l, (a, b) in enumerate(te):
                if not math.isfinite(F[k][l]) or (s == t) != (a == b):
                    continue
                orients = [(a, b)] if directed or a == b else [(a, b), (b, a)]
                for o, (x, y) in enumerate(orients):
                    if (s, x) in self.xs and (t, y) in self.xs:
                        v = "y%d_%d_%d" % (k, l, o)
                        self.ys[k, l, o] = (v, x, y)
                        self.obj[v] = F[k][l] - fin(pec[k]) - tec_[l]
        # The objective's constant (LP files carry none). An element of
        # infinite creation cost may not be left out: its row says "= 1" and
        # its creation cost counts 0.
        self.const = sum(map(fin, pn)) + sum(map(fin, pec)) + sum(tnc) + sum(tec_)
        # Rows as (variables, sense, right-hand side 1): the pattern and target nodes and edges.
        self.rows = []
        for i in range(len(pn)):
            self.rows.append(([(i, j) for j in range(len(tn)) if (i, j) in self.xs],
                              "=" if math.isinf(pn[i]) else "<="))
        for j in range(len(tn)):
            self.rows.append(([(i, j) for i in range(len(pn)) if (i, j) in self.xs],
                              "=" if ged and math.isinf(tn[j]) else "<="))
        by_k, by_l = {}, {}
        for key in self.ys:
            by_k.setdefault(key[0], []).append(key)
            by_l.setdefault(key[1], []).append(key)
        for k in range(len(pe)):
            self.rows.append((by_k.get(k, []), "=" if math.isinf(pec[k]) else "<="))
        for l in range(len(te)):
            self.rows.append((by_l.get(l, []), "=" if ged and math.isinf(tec[l]) else "<="))

    def write(self, path, banned=frozenset(), nogoods=()):
        """Writes the program in CPLEX LP form without the x variables of
        the (pattern node, target node) pairs in `banned` (nor the y variables
        that need them), with a no-good row for each node map in `nogoods`
        (a tuple: the target node of each pattern node, None for deleted)."""
        pe = self.model[0][1]
        xs = {key: v for key, v in self.xs.items() if key not in banned}
        ys = {key: (v, x, y) for key, (v, x, y) in self.ys.items()
              if (pe[key[0]][0], x) in xs and (pe[key[0]][1], y) in xs}
        name = lambda key: xs.get(key) if len(key) == 2 else ys[key][0] if key in ys else None
        with open(path, "w") as f:
            f.write("Minimize\n obj: 0 x_dummy\n")
            write_terms(f, [(self.obj[v], v) for v in list(xs.values()) + [y[0] for y in ys.values()]
                            if self.obj[v] != 0])
            f.write("\nSubject To\n")
            for q, (keys, sense) in enumerate(self.rows):
                vs = [v for v in map(name, keys) if v]
                if vs:
                    f.write(" r%d:" % q)
                    write_terms(f, [(1, v) for v in vs])
                    f.write(" %s 1\n" % sense)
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
            for q, phi in enumerate(nogoods):
                kept = [(i, j) for i, j in enumerate(phi) if j is not None]
                if any(key not in xs for key in kept):
                    continue  # this map can no longer be taken anyway
                deleted = [i for i, j in enumerate(phi) if j is None]
                terms = [(1, xs[key]) for key in kept]
                terms += [(-1, v) for (i, j), v in xs.items() if phi[i] is None]
                f.write(" n%d: 0 x_dummy" % q)
                write_terms(f, terms)
                f.write(" <= %d\n" % (len(phi) - 1 - len(deleted)))
            f.write("Bounds\n 0 <= x_dummy <= 0\nBinary\n")
            allv = list(xs.values()) + [v for v, _, _ in ys.values()]
            for q in range(0, len(allv), 10):
                f.write(" " + " ".join(allv[q:q + 10]) + "\n")
            f.write("End\n")
        return self.const

    def matching(self, values):
        """(node map, edge map) of CBC's variable values: the target node or
        edge of each pattern node or edge, None where it is deleted."""
        (pn, pe, _), _, _, _ = self.model
        phi, psi = [None] * len(pn), [None] * len(pe)
        for name, val in values.items():
            if val < 0.5:
                continue
            w = name[1:].split("_")
            if name[0] == "x" and name != "x_dummy":
                phi[int(w[0])] = int(w[1])
            elif name[0] == "y":
                psi[int(w[0])] = int(w[1])
        return tuple(phi), tuple(psi)


def write_lp(path, model, ged, directed=False):
    """Writes the integer program in CPLEX LP form; returns the objective's constant."""
    return Program(model, ged, directed).write(path)


def matching_cost(model, phi, psi, ged):
    """The cost of a matching (node map, edge map; None for deleted) summed
    exactly from the model (the LP objective with creation costs of 1e9
    keeps too few digits)."""
    (pn, pe, pec), (tn, te, tec), D, F = model
    terms = [D[i][phi[i]] if phi[i] is not None else pn[i] for i in range(len(pn))]
    terms += [F[k][psi[k]] if psi[k] is not None else pec[k] for k in range(len(pe))]
    if ged:
        used_n, used_e = set(phi), set(psi)
        terms += [c for j, c in enumerate(tn) if j not in used_n]
        terms += [c for l, c in enumerate(tec) if l not in used_e]
    return math.fsum(terms)


def matching_problems(model, phi, psi, ged, directed=False):
    """What makes (phi, psi) no matching of the model: a list of messages,
    empty when it is one."""
    (pn, pe, pec), (tn, te, tec), D, F = model
    if len(phi) != len(pn) or len(psi) != len(pe):
        return ["%d node and %d edge entries for %d pattern nodes and %d edges" % (len(phi), len(psi), len(pn),
                                                                                  len(pe))]
    out = []
    for what, image, size in (("node", phi, len(tn)), ("edge", psi, len(te))):
        used = [v for v in image if v is not None]
        if any(not 0 <= v < size for v in used):
            out.append("a target %s out of range" % what)
            return out
        if len(set(used)) != len(used):
            out.append("two pattern %ss on one target %s" % (what, what))
    for k, l in enumerate(psi):
        if l is None:
            continue
        s, t = pe[k]
        a, b = te[l]
        ends = (phi[s], phi[t])
        if None in ends or (ends != (a, b) and (directed or ends != (b, a))):
            out.append("pattern edge %d on target edge %d, which does not join its ends' images" % (k, l))
    if not math.isfinite(matching_cost(model, phi, psi, ged)):
        out.append("infinite cost (a forbidden pair or deletion)")
    return out


def restrictions(maps, cut, n1):
    """(banned pairs, no-good maps) that the cut CUT of the earlier node maps
    puts on a later solution: under cut 2 their pairs, under cut 3 their
    target nodes on any pattern node, are left out; a map that is still
    possible after that (every map under cut 1, under cuts 2 and 3 one that
    deleted everything) gets a no-good row."""
    banned = set()
    for phi in maps:
        if cut == 2:
            banned |= {(i, j) for i, j in enumerate(phi) if j is not None}
        elif cut == 3:
            banned |= {(i, j) for j in phi if j is not None for i in range(n1)}
    nogoods = []
    for phi in maps:
        if phi not in nogoods and all((i, j) not in banned for i, j in enumerate(phi) if j is not None):
            nogoods.append(phi)
    return banned, nogoods


def cut_problems(maps, cut, phi):
    """Which cuts of the earlier node maps `phi` breaks: a list of messages."""
    out = []
    for q, earlier in enumerate(maps):
        if phi == earlier:
            out.append("repeats the node map of solution %d" % (q + 1))
        elif cut == 2 and any(j is not None and j == e for j, e in zip(phi, earlier)):
            out.append("uses a pair of solution %d" % (q + 1))
        elif cut == 3 and set(phi) & set(earlier) - {None}:
            out.append("uses a target node of solution %d" % (q + 1))
    return out


def run_cbc(program, seconds, banned=frozenset(), nogoods=(), lp_path=None):
    """One CBC run on the program: (cost or None, status, seconds of CBC's
    process, node map or None). Status: optimal, feasible (the time limit
    stopped it with a matching), infeasible, timeout (stopped without one)."""
    with tempfile.TemporaryDirectory() as tmp:
        lp = lp_path or os.path.join(tmp, "model.lp")
        program.write(lp, banned, nogoods)
        sol = os.path.join(tmp, "sol.txt")
        # Elapsed time, as kestrel's -t; a cutoff increment below the model's
        # 1e-6 grid, so that no cheaper matching is passed over. CBC looks at
        # the clock only between its steps (its first simplex solve alone may
        # take longer than the limit): a run still going a second after the
        # limit is ended, without a solution.
        cmd = ["cbc", lp, "timeMode", "elapsed", "sec", "%.3f" % max(seconds, 0.01), "increment", "1e-7",
               "solve", "solu", sol]
        t0 = time.perf_counter()
        try:
            r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               timeout=max(seconds, 0.01) + 1)
            out = r.stdout
        except subprocess.TimeoutExpired:
            return None, "timeout", time.perf_counter() - t0, None
        elapsed = time.perf_counter() - t0
        if not os.path.exists(sol):
            return None, "infeasible" if "nfeasible" in out else "timeout", elapsed, None
        with open(sol) as f:
            head = f.readline()
            values = {}
            for ln in f:
                w = ln.replace("**", " ").split()
                if len(w) >= 3:
                    values[w[1]] = float(w[2])
    m = re.search(r"objective value\s+(-?[0-9.eE+-]+)", head)
    if "nfeasible" in head:
        return None, "infeasible", elapsed, None
    if head.startswith("Optimal") and m:
        status = "optimal"
    elif m and "no integer" not in head.lower():
        status = "feasible"
    else:
        return None, "timeout", elapsed, None
    phi, psi = program.matching(values)
    return matching_cost(program.model, phi, psi, program.ged), status, elapsed, phi


def solve(model_path, ged=False, seconds=60.0, lp_path=None, directed=False):
    """(cost or None, status, seconds) of CBC on the model; the time counts
    CBC's process only, not the writing of the LP file."""
    cost, status, elapsed, _ = run_cbc(Program(read_model(model_path), ged, directed), seconds, lp_path=lp_path)
    return cost, status, elapsed


def sequence(model_path, count, cut, ged=False, seconds=60.0, directed=False, lp_dir=None, report=None):
    """CBC's sequence of up to COUNT solutions under cut CUT, each optimal
    under the cuts of CBC's solutions before it, within SECONDS of CBC's
    time in all: (solutions as (cost, status, seconds, node map), how it
    ended: "count", "infeasible" or "timeout", CBC's seconds in all, the
    run that ended it included). `report` is called with each solution as
    it comes."""
    program = Program(read_model(model_path), ged, directed)
    n1 = len(program.model[0][0])
    sols, spent = [], 0.0
    while len(sols) < count:
        if spent >= seconds:
            return sols, "timeout", spent
        banned, nogoods = restrictions([s[3] for s in sols], cut, n1)
        lp = os.path.join(lp_dir, "solution%d.lp" % (len(sols) + 1)) if lp_dir else None
        cost, status, elapsed, phi = run_cbc(program, seconds - spent, banned, nogoods, lp)
        spent += elapsed
        if status in ("infeasible", "timeout"):
            return sols, status, spent
        sols.append((cost, status, elapsed, phi))
        if report:
            report(len(sols), sols[-1])
        if status != "optimal":
            return sols, "timeout", spent
    return sols, "count", spent


def parse_kestrel(text):
    """kestrel's solutions in its output (blocks or --json lines; -V lines
    of standard error may be mixed in) as dicts with index, status, cost,
    nodes and edges (None for deleted), and whether it said that no further
    matching exists."""
    sols, cur = [], None
    for ln in text.splitlines():
        ln = ln.strip()
        if ln.startswith("{"):
            d = json.loads(ln)
            sols.append({"index": d["solution"], "status": d["status"], "cost": float(d["cost"]),
                         "nodes": tuple(d["nodes"]), "edges": tuple(d["edges"])})
            continue
        w = ln.split()
        if len(w) == 2 and w[0] == "solution" and w[1].isdigit():
            cur = {"index": int(w[1])}
            sols.append(cur)
        elif cur is not None and w and w[0] in ("status", "cost", "nodes", "edges"):
            if w[0] == "status":
                cur["status"] = w[1]
            elif w[0] == "cost":
                cur["cost"] = float(w[1])
            else:
                cur[w[0]] = tuple(None if v == "-" else int(v) for v in w[1:])
    exhausted = re.search(r"^kestrel: no (further )?matching exists", text, re.M) is not None
    for q, s in enumerate(sols):
        if s.get("index") != q + 1 or not {"status", "cost", "nodes", "edges"} <= set(s):
            raise ValueError("kestrel's solution %d is incomplete or out of order" % (q + 1))
    return sols, exhausted


def check(model_path, text, cut, ged=False, seconds=60.0, directed=False, report=print, jobs=1):
    """Checks kestrel's output for the model (see the module's text): each
    solution as a matching under the cuts of kestrel's earlier ones, its cost
    against CBC's optimum under those cuts (SECONDS per CBC run, JOBS runs
    side by side), and "no further matching" against CBC. Reports a line per
    solution, in order; returns (mismatches, unchecked, solutions)."""
    program = Program(read_model(model_path), ged, directed)
    model, n1 = program.model, len(program.model[0][0])
    sols, exhausted = parse_kestrel(text)
    # The time limit ends kestrel's run at its first unproven solution.
    last = next((q for q, s in enumerate(sols) if s["status"] != "optimal"), None)
    sols = sols[:last + 1] if last is not None else sols
    maps = [s["nodes"] for s in sols]
    tasks = list(range(len(sols))) + ([len(sols)] if exhausted and last is None else [])
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        runs = pool.map(lambda q: run_cbc(program, seconds, *restrictions(maps[:q], cut, n1)), tasks)
        mismatches = unchecked = 0
        for q, (cost, status, elapsed, _) in zip(tasks, runs):
            cbc = "CBC %s (%s, %.2f s)" % ("-" if cost is None else "%.6f" % cost, status, elapsed)
            if q == len(sols):
                line = "after solution %d: kestrel found no further matching, %s" % (q, cbc)
                problems = ["CBC finds a further matching"] if status in ("optimal", "feasible") else []
                if status not in ("optimal", "feasible", "infeasible"):
                    unchecked += 1
                    line += " unchecked"
            else:
                s = sols[q]
                kc = s["cost"]
                line = "solution %d: kestrel %.6f (%s), %s" % (q + 1, kc, s["status"], cbc)
                problems = matching_problems(model, s["nodes"], s["edges"], ged, directed)
                if not problems:
                    problems = cut_problems(maps[:q], cut, s["nodes"])
                    real = matching_cost(model, s["nodes"], s["edges"], ged)
                    if not same_cost(real, kc):
                        problems.append("its matching costs %.6f" % real)
                if status == "optimal" and not same_cost(cost, kc) and kc > cost and s["status"] == "optimal":
                    problems.append("kestrel's cost is above CBC's optimum")
                elif status == "optimal" and not same_cost(cost, kc) and kc < cost:
                    # Where kestrel's matching passed the checks above, CBC
                    # is the one wrong (with creation costs of 1e9 its
                    # objective keeps too few digits).
                    problems.append("kestrel's cost is below CBC's optimum" +
                                    ("" if problems else ": its matching is valid, so CBC's is wrong"))
                elif status == "feasible" and cost < kc and not same_cost(cost, kc) and s["status"] == "optimal":
                    problems.append("CBC found a cheaper matching than kestrel's optimum")
                elif status == "infeasible":
                    problems.append("CBC finds no matching under the earlier cuts")
                elif status != "optimal" and s["status"] == "optimal":
                    unchecked += 1
                    line += " unchecked"
            if problems:
                mismatches += 1
                line += "  MISMATCH: " + "; ".join(problems)
            report(line)
    return mismatches, unchecked, len(sols)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("model", help="the cost model (kestrel's input)")
    ap.add_argument("-m", dest="mode", choices=["subgraph", "ged"], default="subgraph")
    ap.add_argument("-t", dest="seconds", type=float, default=60.0,
                    help="time limit: of the one run, of the whole sequence (-S), or of each CBC run (--check)")
    ap.add_argument("-d", dest="directed", action="store_true", help="directed graphs")
    ap.add_argument("-S", dest="count", type=int, help="solve a sequence of up to COUNT solutions")
    ap.add_argument("-C", dest="cut", type=int, choices=[1, 2, 3], default=1, help="the cut between solutions")
    ap.add_argument("--lp", help="keep the LP file here (one solution)")
    ap.add_argument("--lp-dir", help="keep the LP file of each solution of the sequence here")
    ap.add_argument("--check", metavar="KESTREL_OUTPUT", help="check kestrel's solutions in this file ('-': stdin)")
    ap.add_argument("--jobs", type=int, default=1, help="--check: CBC runs side by side (1)")
    a = ap.parse_args()
    ged = a.mode == "ged"
    if a.check:
        text = sys.stdin.read() if a.check == "-" else open(a.check).read()
        mismatches, unchecked, n = check(a.model, text, a.cut, ged, a.seconds, a.directed, jobs=a.jobs)
        print("%d solutions: %d mismatches, %d unchecked (CBC's time limit)" % (n, mismatches, unchecked))
        return 1 if mismatches else 0
    if a.count is None:
        cost, status, secs = solve(a.model, ged, a.seconds, a.lp, a.directed)
        print("cost %s status %s seconds %.3f" % ("-" if cost is None else "%f" % cost, status, secs))
        return 0
    if a.lp_dir:
        os.makedirs(a.lp_dir, exist_ok=True)
    show = lambda k, s: print("solution %d: cost %.6f, %s, %.3f s" % (k, s[0], s[1], s[2]), flush=True)
    sols, end, spent = sequence(a.model, a.count, a.cut, ged, a.seconds, a.directed, a.lp_dir, show)
    print("total: %d solutions, %d optimal, %.3f s of CBC; %s" % (
        len(sols), sum(1 for s in sols if s[1] == "optimal"), spent,
        {"count": "all asked for", "infeasible": "no further matching", "timeout": "time limit"}[end]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
