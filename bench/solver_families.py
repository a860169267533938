#!/usr/bin/env python3
"""Instance families for the hard cases of kestrel, written as cost models.

Each family writes model.txt (the converter's cost-model text) into OUT_DIR;
solver_family_bench.py runs kestrel on them. The cost formulas are those of
the converter (weighted Euclidean feature distance plus scalar), computed
here directly so that no family needs the converter built.

Families:
  planted    noisy copies of a connected pattern in a sparse target, 1e9
             deletions (as solver_gen.py planted)
  deletion   a random pattern against a denser random target with creation
             costs comparable to the distances (deletions are cheap)
  nomatch    a random pattern against a random target with random costs and
             1e9 deletions: no planted copy, the optimum may need deletions
  grec       real GREC symbols (../shared/data/iam/GREC) laid out as a
             drawing joined by wires; the pattern is one of the drawn symbols
             with a few strokes lost; small creation costs
  chem       graph-edit pairs of molecule-like graphs (a few element kinds,
             two or three bond kinds), the second made from the first by a
             few edits; costs: atom 2.75 to create, 5.5 to substitute by
             another element, bond 0.825 to create, 0.825 to change kind.
             Run with -m ged.
  si         pure structure: all distances 0, deletions forbidden (+inf
             creation costs), so the question is "is the pattern inside the
             target?"; targets random sparse, geometric or grid-like; the
             pattern is a spanning tree plus a few edges of a connected piece
             of the target (present) or that piece with one edge added that
             the target lacks there (near miss)
"""
import argparse
import math
import os
import random
import xml.etree.ElementTree as ET

import solver_gen

HERE = os.path.dirname(os.path.abspath(__file__))
# The real data lie beside the repository (../shared from its root); a
# worktree one level further down finds them one level further up.
GREC_DIRS = [os.path.normpath(os.path.join(HERE, *[".."] * up, "shared", "data", "iam", "GREC")) for up in (2, 3)]
INF = float("inf")


write_cost_model = solver_gen.write_cost_model


def write_feature_model(path, pattern, target, node_create, edge_create):
    solver_gen.write_model(path, pattern, target, node_create, edge_create)


# --- planted, deletion, nomatch: the generator of solver_gen.py ---------------

def fam_planted(rng, a, path):
    pattern, target = solver_gen.planted(rng, a.pattern, a.target, a.copies)
    write_feature_model(path, pattern, target, 1e9, 1e9)


def fam_deletion(rng, a, path):
    pattern, target = solver_gen.random_pair(rng, a.pattern, a.pattern_edges, a.target, a.target_edges)
    write_feature_model(path, pattern, target, a.node_scalar, a.edge_scalar)


def fam_nomatch(rng, a, path):
    pattern, target = solver_gen.random_pair(rng, a.pattern, a.pattern_edges, a.target, a.target_edges)
    write_feature_model(path, pattern, target, 1e9, 1e9)


# --- grec ---------------------------------------------------------------------

def read_gxl(path):
    """Nodes (x, y, type) and edges (a, b, frequency, kind, angle) of one GREC
    file; an angle that is not a number reads as 0."""
    root = ET.parse(path).getroot()
    g = root.find("graph")
    ids, nodes, edges = {}, [], []

    def attrs(el):
        d = {}
        for at in el.findall("attr"):
            v = list(at)[0]
            d[at.get("name")] = (v.text or "").strip()
        return d

    for n in g.findall("node"):
        d = attrs(n)
        ids[n.get("id")] = len(nodes)
        nodes.append((float(d.get("x", 0)), float(d.get("y", 0)), d.get("type", "")))
    for e in g.findall("edge"):
        d = attrs(e)
        try:
            ang = float(d.get("angle0", "0"))
        except ValueError:
            ang = 0.0
        if not math.isfinite(ang):
            ang = 0.0
        a, b = ids[e.get("from")], ids[e.get("to")]
        if a != b:
            edges.append((a, b, int(d.get("frequency", "1") or 1), d.get("type0", "line"), ang))
    return nodes, edges


def grec_dir(given=None):
    for d in ([given] if given else []) + GREC_DIRS:
        if os.path.isdir(d):
            return d
    raise SystemExit("GREC graphs not found (tried %s); give --grec-dir" % ", ".join(GREC_DIRS))


def grec_symbols(directory):
    files = sorted(f for f in os.listdir(directory) if f.endswith(".gxl"))
    return [(f, read_gxl(os.path.join(directory, f))) for f in files]


NODE_KINDS = {"endpoint": 1, "corner": 2, "intersection": 3, "circle": 4}


def fam_grec(rng, a, path):
    symbols = [s for s in grec_symbols(grec_dir(a.grec_dir)) if len(s[1][0]) >= a.min_symbol]
    pname, (pnodes, pedges) = symbols[rng.randrange(len(symbols))]
    # The drawing: symbols on a grid of cells, the planted one among them,
    # neighbouring symbols joined by a wire through a corner node.
    tnodes, tedges = [], []  # nodes (x, y, kind); edges (a, b, freq, kind, angle)
    placed = []  # first node of each drawn symbol and its size
    cell = 500.0
    cols = max(2, int(math.sqrt(a.target / 12.0)))
    plant_at = None
    k = 0
    while len(tnodes) < a.target:
        if plant_at is None and (len(tnodes) >= a.target // 2 or len(tnodes) + 2 * len(pnodes) >= a.target):
            nodes, edges = pnodes, pedges
            lost = set(rng.sample(range(len(edges)), min(a.lost, max(0, len(edges) - 1))))
            edges = [e for q, e in enumerate(edges) if q not in lost]
            plant_at = len(tnodes)
        else:
            nodes, edges = symbols[rng.randrange(len(symbols))][1]
        ox, oy = (k % cols) * cell, (k // cols) * cell
        base = len(tnodes)
        for x, y, t in nodes:
            tnodes.append((x + ox, y + oy, t))
        for e in edges:
            tedges.append((base + e[0], base + e[1]) + e[2:])
        if placed:
            # a wire from an end point of this symbol to one of the previous
            prev, psize = placed[-1] if k % cols else placed[-cols] if len(placed) >= cols else placed[-1]
            u = base + min(range(len(nodes)), key=lambda q: (nodes[q][2] != "endpoint", q))
            v = prev + rng.randrange(psize)
            c = len(tnodes)
            tnodes.append(((tnodes[u][0] + tnodes[v][0]) / 2, tnodes[v][1], "corner"))
            for s, t in ((u, c), (c, v)):
                dx, dy = tnodes[t][0] - tnodes[s][0], tnodes[t][1] - tnodes[s][1]
                tedges.append((s, t, 1, "line", math.atan2(dy, dx)))
        placed.append((base, len(nodes)))
        k += 1

    def geom(nodes, e):
        (x1, y1, _), (x2, y2, _) = nodes[e[0]], nodes[e[1]]
        length = math.hypot(x2 - x1, y2 - y1)
        orient = math.atan2(y2 - y1, x2 - x1) % math.pi
        return length, orient

    pg = [geom(pnodes, e) for e in pedges]
    tg = [geom(tnodes, e) for e in tedges]
    pdeg = [0] * len(pnodes)
    for e in pedges:
        pdeg[e[0]] += 1
        pdeg[e[1]] += 1
    tdeg = [0] * len(tnodes)
    for e in tedges:
        tdeg[e[0]] += 1
        tdeg[e[1]] += 1

    def node_dist(i, j):
        d = 1.0 * (NODE_KINDS.get(pnodes[i][2], 0) != NODE_KINDS.get(tnodes[j][2], 0))
        return d + 0.25 * abs(pdeg[i] - tdeg[j])

    def edge_dist(k, l):
        (pl, po), (tl, to) = pg[k], tg[l]
        da = abs(po - to)
        da = min(da, math.pi - da)
        d = math.sqrt((0.01 * (pl - tl)) ** 2 + (1.0 * da) ** 2)
        return d + 0.5 * (pedges[k][3] != tedges[l][3]) + 0.25 * (pedges[k][2] != tedges[l][2])

    pat = ([a.node_scalar] * len(pnodes), [e[:2] for e in pedges], [a.edge_scalar] * len(pedges))
    tgt = ([a.node_scalar] * len(tnodes), [e[:2] for e in tedges], [a.edge_scalar] * len(tedges))
    write_cost_model(path, pat, tgt, node_dist, edge_dist)


# --- chem ---------------------------------------------------------------------

ELEMENTS = [("C", 70), ("N", 12), ("O", 12), ("S", 3), ("Cl", 3)]
BONDS = [(1, 80), (2, 15), (3, 5)]


def pick(rng, table):
    r = rng.uniform(0, sum(w for _, w in table))
    for v, w in table:
        r -= w
        if r <= 0:
            return v
    return table[-1][0]


def molecule(rng, n, rings):
    """Atoms (elements) and bonds ((a, b, kind)) of a connected molecule-like
    graph: a tree of valence at most 4 plus `rings` ring closures."""
    atoms = [pick(rng, ELEMENTS) for _ in range(n)]
    deg = [0] * n
    bonds = {}
    for v in range(1, n):
        cands = [u for u in range(max(0, v - 6), v) if deg[u] < 3] or [u for u in range(v) if deg[u] < 4]
        u = rng.choice(cands)
        bonds[(u, v)] = pick(rng, BONDS)
        deg[u] += 1
        deg[v] += 1
    tries = 0
    while rings > 0 and tries < 200:
        tries += 1
        u = rng.randrange(n)
        v = u + rng.randint(4, 6)
        if v >= n or deg[u] >= 4 or deg[v] >= 4 or (u, v) in bonds:
            continue
        bonds[(u, v)] = 1
        deg[u] += 1
        deg[v] += 1
        rings -= 1
    return atoms, [(u, v, t) for (u, v), t in sorted(bonds.items())]


def edit(rng, atoms, bonds, edits):
    """The molecule after `edits` random edits: change an element or a bond
    kind, delete or add an atom (with a bond), delete or add a bond."""
    atoms = list(atoms)
    bonds = {(u, v): t for u, v, t in bonds}
    for _ in range(edits):
        op = rng.randrange(6)
        if op == 0:
            i = rng.randrange(len(atoms))
            atoms[i] = pick(rng, [e for e in ELEMENTS if e[0] != atoms[i]])
        elif op == 1 and bonds:
            e = rng.choice(sorted(bonds))
            bonds[e] = pick(rng, [b for b in BONDS if b[0] != bonds[e]])
        elif op == 2 and len(atoms) > 3:
            i = rng.randrange(len(atoms))
            atoms.pop(i)
            bonds = {(u - (u > i), v - (v > i)): t for (u, v), t in bonds.items() if i not in (u, v)}
        elif op == 3:
            atoms.append(pick(rng, ELEMENTS))
            bonds[(rng.randrange(len(atoms) - 1), len(atoms) - 1)] = 1
        elif op == 4 and bonds:
            del bonds[rng.choice(sorted(bonds))]
        else:
            u, v = sorted(rng.sample(range(len(atoms)), 2))
            bonds.setdefault((u, v), 1)
    # The copy's atoms in another order.
    perm = list(range(len(atoms)))
    rng.shuffle(perm)
    where = {perm[q]: q for q in range(len(atoms))}
    new_atoms = [atoms[perm[q]] for q in range(len(atoms))]
    new_bonds = sorted((min(where[u], where[v]), max(where[u], where[v]), t) for (u, v), t in bonds.items())
    return new_atoms, new_bonds


def fam_chem(rng, a, path):
    n = a.pattern
    atoms1, bonds1 = molecule(rng, n, a.rings)
    atoms2, bonds2 = edit(rng, atoms1, bonds1, a.edits)
    pat = ([2.75] * len(atoms1), [b[:2] for b in bonds1], [0.825] * len(bonds1))
    tgt = ([2.75] * len(atoms2), [b[:2] for b in bonds2], [0.825] * len(bonds2))
    write_cost_model(path, pat, tgt, lambda i, j: 5.5 * (atoms1[i] != atoms2[j]),
                     lambda k, l: 0.825 * (bonds1[k][2] != bonds2[l][2]))


# --- si -----------------------------------------------------------------------

def random_sparse(rng, n, degree):
    edges = set(solver_gen.connected_graph(rng, n, 0))
    want = int(n * degree / 2)
    while len(edges) < want:
        a, b = rng.sample(range(n), 2)
        edges.add((min(a, b), max(a, b)))
    return sorted(edges)


def geometric(rng, n, degree):
    pts = [(rng.random(), rng.random()) for _ in range(n)]
    r = math.sqrt(degree / (math.pi * n))
    cells = {}
    for q, (x, y) in enumerate(pts):
        cells.setdefault((int(x / r), int(y / r)), []).append(q)
    edges = set()
    for q, (x, y) in enumerate(pts):
        cx, cy = int(x / r), int(y / r)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for o in cells.get((cx + dx, cy + dy), []):
                    if o > q and (pts[o][0] - x) ** 2 + (pts[o][1] - y) ** 2 <= r * r:
                        edges.add((q, o))
    return sorted(edges)


def grid(rng, n, _degree):
    w = max(2, int(math.sqrt(n)))
    h = (n + w - 1) // w
    edges = set()
    for q in range(n):
        x, y = q % w, q // w
        if x + 1 < w and q + 1 < n and rng.random() < 0.9:
            edges.add((q, q + 1))
        if y + 1 < h and q + w < n and rng.random() < 0.9:
            edges.add((q, q + w))
        if x + 1 < w and y + 1 < h and q + w + 1 < n and rng.random() < 0.1:
            edges.add((q, q + w + 1))
    return sorted(edges)


def fam_si(rng, a, path):
    n = a.target
    edges = {"random": random_sparse, "geometric": geometric, "grid": grid}[a.shape](rng, n, a.degree)
    adj = [set() for _ in range(n)]
    for u, v in edges:
        adj[u].add(v)
        adj[v].add(u)
    # A connected piece of the target: grown from a random node of degree 2+.
    start = rng.choice([q for q in range(n) if len(adj[q]) >= 2] or list(range(n)))
    piece, frontier = [start], set(adj[start])
    inside = {start}
    tree = []
    while len(piece) < a.pattern and frontier:
        v = rng.choice(sorted(frontier))
        frontier.discard(v)
        u = rng.choice(sorted(adj[v] & inside))
        tree.append((u, v))
        piece.append(v)
        inside.add(v)
        frontier |= adj[v] - inside
    pos = {v: q for q, v in enumerate(piece)}
    tree_set = {(min(u, v), max(u, v)) for u, v in tree}
    extra = [e for e in edges if e[0] in inside and e[1] in inside and e not in tree_set]
    rng.shuffle(extra)
    pedges = sorted(tree_set) + extra[:a.extra]
    if a.miss:
        # One edge the target lacks between these nodes: the piece no longer
        # fits here, and in a sparse target most likely nowhere.
        absent = [(u, v) for u in piece for v in piece if u < v and v not in adj[u]]
        if absent:
            pedges.append(rng.choice(absent))
    # Pattern nodes in a shuffled order.
    perm = list(range(len(piece)))
    rng.shuffle(perm)
    pedges = sorted(tuple(sorted((perm[pos[u]], perm[pos[v]]))) for u, v in pedges)
    pat = ([INF] * len(piece), pedges, [INF] * len(pedges))
    tgt = ([1.0] * n, edges, [1.0] * len(edges))
    write_cost_model(path, pat, tgt, lambda i, j: 0.0, lambda k, l: 0.0)


FAMILIES = {"planted": fam_planted, "deletion": fam_deletion, "nomatch": fam_nomatch, "grec": fam_grec,
            "chem": fam_chem, "si": fam_si}


def parser():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("family", choices=sorted(FAMILIES))
    ap.add_argument("out_dir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--pattern", type=int, default=8, help="pattern nodes (chem: atoms of the first molecule)")
    ap.add_argument("--pattern-edges", type=int, default=10)
    ap.add_argument("--target", type=int, default=60, help="target nodes")
    ap.add_argument("--target-edges", type=int, default=75)
    ap.add_argument("--copies", type=int, default=3, help="planted: copies")
    ap.add_argument("--node-scalar", type=float, default=1.5, help="deletion, grec: node creation cost")
    ap.add_argument("--edge-scalar", type=float, default=1.0, help="deletion, grec: edge creation cost")
    ap.add_argument("--lost", type=int, default=2, help="grec: strokes lost from the planted symbol")
    ap.add_argument("--min-symbol", type=int, default=8, help="grec: smallest pattern symbol (nodes)")
    ap.add_argument("--grec-dir", help="grec: folder of the GREC .gxl files")
    ap.add_argument("--rings", type=int, default=2, help="chem: ring closures")
    ap.add_argument("--edits", type=int, default=4, help="chem: edits from the first molecule to the second")
    ap.add_argument("--shape", choices=["random", "geometric", "grid"], default="random", help="si: target")
    ap.add_argument("--degree", type=float, default=3.0, help="si: mean target degree")
    ap.add_argument("--extra", type=int, default=3, help="si: edges beyond the spanning tree")
    ap.add_argument("--miss", action="store_true", help="si: add an edge the target lacks there")
    return ap


def generate(argv):
    a = parser().parse_args(argv)
    rng = random.Random(a.seed)
    os.makedirs(a.out_dir, exist_ok=True)
    path = os.path.join(a.out_dir, "model.txt")
    FAMILIES[a.family](rng, a, path)
    return path


if __name__ == "__main__":
    generate(None)
