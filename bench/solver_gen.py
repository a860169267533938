#!/usr/bin/env python3
"""Instance generator for benchmarking kestrel.

Writes, into OUT_DIR, the converter's inputs (pattern.gml, target.gml,
weights.txt and, for cheap deletions, creation.txt) and the cost model the
converter would make of them (model.txt), computed with the same formulas:
weighted Euclidean distance of the feature vectors plus the scalar, creation
cost = weighted sum plus scalar (only the scalar here), 1e9 by default.

Kinds:
  planted  a sparse target with COPIES noisy planted copies of a connected
           pattern, features type/size on nodes and length/angle on edges
  random   a random pattern against a random target (random features), where
           the optimum may need a deletion; 1e9 deletions
  cheap    a random pattern against a denser random target with creation
           costs comparable to the distances
"""
import argparse
import math
import os
import random

NODE_W = [("type", 1.0), ("size", 0.5)]
EDGE_W = [("length", 0.3), ("angle", 1.0)]


def fig(v):
    """A feature value as written to the graph file and read back."""
    return float("%.6f" % v)


def rand_node(rng):
    return [float(rng.randint(0, 5)), fig(rng.uniform(0.5, 3.0))]


def rand_edge(rng):
    return [fig(rng.uniform(0.5, 5.0)), fig(rng.uniform(0.0, 3.14))]


def connected_graph(rng, n, extra):
    """A random tree on n nodes plus `extra` further edges, no duplicates."""
    edges = set()
    order = list(range(n))
    rng.shuffle(order)
    for k in range(1, n):
        a, b = order[k], order[rng.randrange(k)]
        edges.add((min(a, b), max(a, b)))
    tries = 0
    while extra > 0 and tries < 100 * (extra + 1) and n > 1:
        tries += 1
        a, b = rng.sample(range(n), 2)
        e = (min(a, b), max(a, b))
        if e not in edges:
            edges.add(e)
            extra -= 1
    return sorted(edges)


def planted(rng, p_nodes, t_nodes, copies):
    p_feat = [rand_node(rng) for _ in range(p_nodes)]
    p_edges = connected_graph(rng, p_nodes, max(1, p_nodes // 4))
    p_efeat = [rand_edge(rng) for _ in p_edges]
    background = max(0, t_nodes - copies * p_nodes)
    t_feat = [rand_node(rng) for _ in range(background)]
    t_edges = [(a, b) for a, b in connected_graph(rng, background, background // 2)] if background else []
    t_efeat = [rand_edge(rng) for _ in t_edges]
    for _ in range(copies):
        base = len(t_feat)
        perm = list(range(p_nodes))
        rng.shuffle(perm)  # the copy's nodes in another order
        for i in range(p_nodes):
            f = p_feat[perm[i]]
            t_feat.append([f[0], fig(f[1] + rng.gauss(0, 0.05))])
        where = {perm[i]: base + i for i in range(p_nodes)}
        for (a, b), f in zip(p_edges, p_efeat):
            t_edges.append((where[a], where[b]))
            t_efeat.append([fig(f[0] + rng.gauss(0, 0.05)), fig(f[1] + rng.gauss(0, 0.02))])
        if background:  # tie the copy into the drawing
            for _ in range(2):
                t_edges.append((base + rng.randrange(p_nodes), rng.randrange(background)))
                t_efeat.append(rand_edge(rng))
    return (p_feat, p_edges, p_efeat), (t_feat, t_edges, t_efeat)


def random_pair(rng, p_nodes, p_edges, t_nodes, t_edges):
    def g(n, m):
        feat = [rand_node(rng) for _ in range(n)]
        edges = connected_graph(rng, n, max(0, m - (n - 1)))
        return feat, edges, [rand_edge(rng) for _ in edges]
    return g(p_nodes, p_edges), g(t_nodes, t_edges)


def write_graph(path, graph):
    feat, edges, efeat = graph
    with open(path, "w") as f:
        f.write("graph [\n  directed 0\n")
        for i, v in enumerate(feat):
            f.write("  node [ id %d type %d size %.6f ]\n" % (i, int(v[0]), v[1]))
        for (a, b), v in zip(edges, efeat):
            f.write("  edge [ source %d target %d length %.6f angle %.6f ]\n" % (a, b, v[0], v[1]))
        f.write("]\n")


def weighted_distance(a, b, weights):
    s = 0.0
    for k, w in enumerate(weights):
        d = (a[k] - b[k]) * w
        s = d * d + s
    return math.sqrt(s)


def write_cost_model(path, pat, tgt, node_dist, edge_dist):
    """pat / tgt: (node creation costs, edge list, edge creation costs);
    node_dist(i, j) and edge_dist(k, l) give the distances."""
    out = []

    def graph_block(g):
        ncost, edges, ecost = g
        out.append("Graph {\nnbVertices = %d\ncreationCost {\n" % len(ncost))
        out.extend("\t%f\n" % c for c in ncost)
        out.append("}\nnbEdges = %d {\n" % len(edges))
        out.extend("\t%d -> %d\n" % e for e in edges)
        out.append("}\ncreationCost {\n")
        out.extend("\t%f\n" % c for c in ecost)
        out.append("}\n}\n")

    graph_block(pat)
    graph_block(tgt)
    n1, n2 = len(pat[0]), len(tgt[0])
    e1, e2 = len(pat[1]), len(tgt[1])
    out.append("VerticesDistances {\n")
    for i in range(n1):
        out.append("".join("\t%f" % node_dist(i, j) for j in range(n2)) + "\n")
    out.append("}\nEdgesDistances {\n")
    for k in range(e1):
        out.append("".join("\t%f" % edge_dist(k, l) for l in range(e2)) + "\n")
    out.append("}\n")
    with open(path, "w") as f:
        f.write("".join(out))


def write_model(path, pattern, target, node_create, edge_create):
    nw = [w for _, w in NODE_W]
    ew = [w for _, w in EDGE_W]
    pat = ([node_create] * len(pattern[0]), pattern[1], [edge_create] * len(pattern[1]))
    tgt = ([node_create] * len(target[0]), target[1], [edge_create] * len(target[1]))
    write_cost_model(path, pat, tgt, lambda i, j: weighted_distance(pattern[0][i], target[0][j], nw) + 0.0,
                     lambda k, l: weighted_distance(pattern[2][k], target[2][l], ew) + 0.0)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kind", choices=["planted", "random", "cheap"])
    ap.add_argument("out_dir")
    ap.add_argument("--pattern", type=int, default=8, help="pattern nodes")
    ap.add_argument("--pattern-edges", type=int, default=10, help="pattern edges (random, cheap)")
    ap.add_argument("--target", type=int, default=60, help="target nodes")
    ap.add_argument("--target-edges", type=int, default=75, help="target edges (random, cheap)")
    ap.add_argument("--copies", type=int, default=3, help="planted copies")
    ap.add_argument("--node-scalar", type=float, default=1.5, help="node creation cost (cheap)")
    ap.add_argument("--edge-scalar", type=float, default=1.0, help="edge creation cost (cheap)")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    if a.kind == "planted":
        pattern, target = planted(rng, a.pattern, a.target, a.copies)
    else:
        pattern, target = random_pair(rng, a.pattern, a.pattern_edges, a.target, a.target_edges)
    os.makedirs(a.out_dir, exist_ok=True)
    write_graph(os.path.join(a.out_dir, "pattern.gml"), pattern)
    write_graph(os.path.join(a.out_dir, "target.gml"), target)
    with open(os.path.join(a.out_dir, "weights.txt"), "w") as f:
        f.write("nodes_features_weights\n")
        f.writelines("%s %s\n" % nw for nw in NODE_W)
        f.write("edges_features_weights\n")
        f.writelines("%s %s\n" % ew for ew in EDGE_W)
    node_create = edge_create = 1e9
    if a.kind == "cheap":
        node_create, edge_create = a.node_scalar, a.edge_scalar
        with open(os.path.join(a.out_dir, "creation.txt"), "w") as f:
            f.write("nodes_features_weights\nscalar %s\nedges_features_weights\nscalar %s\n"
                    % (repr(node_create), repr(edge_create)))
    write_model(os.path.join(a.out_dir, "model.txt"), pattern, target, node_create, edge_create)


if __name__ == "__main__":
    main()
