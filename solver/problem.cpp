#include "problem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "assignment.h"

namespace kestrel {
namespace {

std::uint64_t pairKey(int x, int y) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

}  // namespace

const std::vector<int> &Problem::targetEdgesBetween(int x, int y) const {
  if (!directed && x > y) std::swap(x, y);
  auto it = pairEdges_.find(pairKey(x, y));
  return it == pairEdges_.end() ? none_ : it->second;
}

Problem buildProblem(const CostModel &model, MatchMode mode, bool directed) {
  Problem p;
  p.model = &model;
  p.mode = mode;
  p.directed = directed;
  p.n1 = model.pattern.nodeCount();
  p.n2 = model.target.nodeCount();
  p.e1 = model.pattern.edgeCount();
  p.e2 = model.target.edgeCount();
  p.nodeDel = model.pattern.nodeCost;
  p.edgeDel = model.pattern.edgeCost;
  p.nodeSub = model.nodeDistance.data();
  p.edgeSub = model.edgeDistance.data();
  p.mustCoverNode.assign(p.n2, 0);
  p.mustCoverEdge.assign(p.e2, 0);

  if (mode == MatchMode::GraphEdit) {
    // cost = subgraph cost + (sum of all target creation costs)
    //        - (creation costs of the target elements in the image)
    // Elements of infinite creation cost must be in the image instead.
    p.nodeSubOwned = model.nodeDistance;
    p.edgeSubOwned = model.edgeDistance;
    p.nodeSub = p.nodeSubOwned.data();
    p.edgeSub = p.edgeSubOwned.data();
    double c = 0;
    for (int j = 0; j < p.n2; ++j) {
      double cj = model.target.nodeCost[j];
      if (std::isinf(cj)) {
        p.mustCoverNode[j] = 1;
        ++p.mustCoverNodeCount;
        continue;
      }
      c += cj;
      for (int i = 0; i < p.n1; ++i) p.nodeSubOwned[static_cast<std::size_t>(i) * p.n2 + j] -= cj;
    }
    for (int l = 0; l < p.e2; ++l) {
      double cl = model.target.edgeCost[l];
      if (std::isinf(cl)) {
        p.mustCoverEdge[l] = 1;
        ++p.mustCoverEdgeCount;
        continue;
      }
      c += cl;
      for (int k = 0; k < p.e1; ++k) p.edgeSubOwned[static_cast<std::size_t>(k) * p.e2 + l] -= cl;
    }
    p.constant = c;
  }

  // Pattern groups.
  p.nodeGroups.assign(p.n1, {});
  p.loopGroup.assign(p.n1, -1);
  p.neighbours.assign(p.n1, {});
  p.degree.assign(p.n1, 0);
  std::map<std::pair<int, int>, int> groupOf;
  for (int k = 0; k < p.e1; ++k) {
    int s = model.pattern.edgeSource[k], t = model.pattern.edgeTarget[k];
    int u = s, v = t;
    if (!directed && u > v) std::swap(u, v);
    auto [it, fresh] = groupOf.try_emplace({u, v}, static_cast<int>(p.groups.size()));
    if (fresh) {
      p.groups.push_back({u, v, {}});
      if (u == v) {
        p.loopGroup[u] = it->second;
      } else {
        p.nodeGroups[u].push_back(it->second);
        p.nodeGroups[v].push_back(it->second);
      }
    }
    p.groups[it->second].edges.push_back(k);
    ++p.degree[s];
    if (s != t) ++p.degree[t];
  }
  for (const PatternGroup &g : p.groups) {
    if (g.u == g.v) continue;
    p.neighbours[g.u].push_back(g.v);
    p.neighbours[g.v].push_back(g.u);
  }
  for (auto &nb : p.neighbours) {
    std::sort(nb.begin(), nb.end());
    nb.erase(std::unique(nb.begin(), nb.end()), nb.end());
  }

  // Target adjacency.
  p.targetOut.assign(p.n2, {});
  p.targetIn.assign(p.n2, {});
  p.targetLoops.assign(p.n2, {});
  p.targetNeighbours.assign(p.n2, {});
  for (int l = 0; l < p.e2; ++l) {
    int x = model.target.edgeSource[l], y = model.target.edgeTarget[l];
    if (x == y) {
      p.targetLoops[x].push_back(l);
    } else if (directed) {
      p.targetOut[x].push_back(l);
      p.targetIn[y].push_back(l);
    } else {
      p.targetOut[x].push_back(l);
      p.targetOut[y].push_back(l);
    }
    if (x != y) {
      p.targetNeighbours[x].push_back(y);
      p.targetNeighbours[y].push_back(x);
    }
    int a = x, b = y;
    if (!directed && a > b) std::swap(a, b);
    p.pairEdges_[pairKey(a, b)].push_back(l);
  }
  for (auto &nb : p.targetNeighbours) {
    std::sort(nb.begin(), nb.end());
    nb.erase(std::unique(nb.begin(), nb.end()), nb.end());
  }
  return p;
}

double groupCost(const Problem &p, const PatternGroup &g, int x, int y, std::vector<int> *choice) {
  const std::vector<int> &cols = p.targetEdgesBetween(x, y);
  const int rows = static_cast<int>(g.edges.size());
  const int h = static_cast<int>(cols.size());
  int mustCover = 0;
  if (p.mustCoverEdgeCount > 0)
    for (int l : cols) mustCover += p.mustCoverEdge[l];
  if (mustCover > rows) return HUGE_VAL;

  if (mustCover == 0 && (h == 0 || rows == 1)) {
    double total = 0;
    for (int r = 0; r < rows; ++r) {
      int k = g.edges[r];
      double best = p.edgeDel[k];
      int pick = -1;
      for (int l : cols) {
        double c = p.edge(k, l);
        if (c < best) {
          best = c;
          pick = l;
        }
      }
      if (choice) (*choice)[r] = pick;
      total += best;
    }
    return total;
  }

  // General case: a perfect matching between rows (pattern edges, then one
  // stand-in per target edge left unused) and columns (target edges, then one
  // deletion slot per pattern edge).
  const int n = rows + h;
  std::vector<double> cost(static_cast<std::size_t>(n) * n, HUGE_VAL);
  for (int r = 0; r < rows; ++r) {
    int k = g.edges[r];
    for (int c = 0; c < h; ++c) cost[static_cast<std::size_t>(r) * n + c] = p.edge(k, cols[c]);
    for (int c = h; c < n; ++c) cost[static_cast<std::size_t>(r) * n + c] = p.edgeDel[k];
  }
  for (int r = rows; r < n; ++r) {
    for (int c = 0; c < h; ++c)
      if (!p.mustCoverEdge[cols[c]]) cost[static_cast<std::size_t>(r) * n + c] = 0;
    for (int c = h; c < n; ++c) cost[static_cast<std::size_t>(r) * n + c] = 0;
  }
  std::vector<int> rowToCol;
  if (!minCostAssignment(n, cost, rowToCol)) return HUGE_VAL;
  double total = 0;
  for (int r = 0; r < rows; ++r) {
    int c = rowToCol[r];
    total += cost[static_cast<std::size_t>(r) * n + c];
    if (choice) (*choice)[r] = c < h ? cols[c] : -1;
  }
  return total;
}

}  // namespace kestrel
