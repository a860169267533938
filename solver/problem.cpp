#include "problem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "assignment.h"
#include "exact_cost.h"

namespace kestrel {
namespace {

std::uint64_t pairKey(int x, int y) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

// The slot a pair's probe starts at (Fibonacci hashing: the top bits of the
// product). `shift` is below 64: a table has at least two slots.
std::size_t pairSlot(std::uint64_t key, int shift) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

}  // namespace

std::span<const int> Problem::targetEdgesBetween(int x, int y) const {
  if (!directed && x > y) std::swap(x, y);
  if (pairSlots_.empty()) return {};
  const std::uint64_t key = pairKey(x, y);
  const std::size_t mask = pairSlots_.size() - 1;
  for (std::size_t s = pairSlot(key, pairShift_);; s = (s + 1) & mask) {
    const PairSlot &slot = pairSlots_[s];
    if (slot.count == 0) return {};
    if (slot.key == key) return {pairEdgeList_.data() + slot.first, static_cast<std::size_t>(slot.count)};
  }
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

  // The search sums up to a few terms per pattern element, each a figure of
  // the model or the difference of two: scale them all down by a power of
  // two where such sums could overflow.
  double largest = 0;
  auto widen = [&largest](const std::vector<double> &figures) {
    for (double v : figures)
      if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  };
  for (const std::vector<double> *f : {&model.nodeDistance, &model.edgeDistance, &model.pattern.nodeCost,
                                       &model.pattern.edgeCost, &model.target.nodeCost, &model.target.edgeCost})
    widen(*f);
  const double room = DBL_MAX / (16.0 * (p.n1 + 2.0 * p.e1 + 16));
  while (std::ldexp(largest, -p.costScale) > room) p.costScale += 64;
  const bool scaled = p.costScale > 0;
  auto scale = [&p](double v) { return std::ldexp(v, -p.costScale); };

  if (mode == MatchMode::GraphEdit || scaled) {
    p.nodeSubOwned = model.nodeDistance;
    p.edgeSubOwned = model.edgeDistance;
    p.nodeSub = p.nodeSubOwned.data();
    p.edgeSub = p.edgeSubOwned.data();
  }
  if (scaled)
    for (std::vector<double> *f : {&p.nodeSubOwned, &p.edgeSubOwned, &p.nodeDel, &p.edgeDel})
      for (double &v : *f) {
        double w = scale(v);
        if (std::ldexp(w, p.costScale) != v) p.figuresRounded = true;
        v = w;
      }
  // a - b, noting when it is not exact.
  auto lessExactly = [&p](double &a, double b) {
    if (std::isfinite(a) && !sumIsExact(a, -b)) p.figuresRounded = true;
    a -= b;
  };

  if (mode == MatchMode::GraphEdit) {
    // cost = subgraph cost + (sum of all target creation costs)
    //        - (creation costs of the target elements in the image)
    // Elements of infinite creation cost must be in the image instead. The
    // search works without the constant sum; costs are compared exactly
    // elsewhere, so the rounding of these differences only widens bounds.
    double c = 0;
    for (int j = 0; j < p.n2; ++j) {
      double cj = model.target.nodeCost[j];
      if (std::isinf(cj)) {
        p.mustCoverNode[j] = 1;
        ++p.mustCoverNodeCount;
        continue;
      }
      c += cj;
      for (int i = 0; i < p.n1; ++i) lessExactly(p.nodeSubOwned[static_cast<std::size_t>(i) * p.n2 + j], scale(cj));
    }
    for (int l = 0; l < p.e2; ++l) {
      double cl = model.target.edgeCost[l];
      if (std::isinf(cl)) {
        p.mustCoverEdge[l] = 1;
        ++p.mustCoverEdgeCount;
        continue;
      }
      c += cl;
      for (int k = 0; k < p.e1; ++k) lessExactly(p.edgeSubOwned[static_cast<std::size_t>(k) * p.e2 + l], scale(cl));
    }
    p.costOffset = c;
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
  // (Each list allocated once, at its final size.)
  {
    std::vector<int> out(p.n2, 0), in(p.n2, 0), loops(p.n2, 0);
    for (int l = 0; l < p.e2; ++l) {
      const int x = model.target.edgeSource[l], y = model.target.edgeTarget[l];
      if (x == y) {
        ++loops[x];
      } else {
        ++out[x];
        ++(directed ? in : out)[y];
      }
    }
    for (int j = 0; j < p.n2; ++j) {
      p.targetOut[j].reserve(out[j]);
      p.targetIn[j].reserve(in[j]);
      p.targetLoops[j].reserve(loops[j]);
      p.targetNeighbours[j].reserve(out[j] + in[j]);
    }
  }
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
  }
  // Each pair's target edges, by pair and then by edge.
  std::vector<std::pair<std::uint64_t, int>> pairs(p.e2);
  for (int l = 0; l < p.e2; ++l) {
    int a = model.target.edgeSource[l], b = model.target.edgeTarget[l];
    if (!directed && a > b) std::swap(a, b);
    pairs[l] = {pairKey(a, b), l};
  }
  std::sort(pairs.begin(), pairs.end());
  std::size_t distinct = 0;
  for (std::size_t q = 0; q < pairs.size(); ++q) distinct += q == 0 || pairs[q].first != pairs[q - 1].first;
  if (distinct > 0) {
    // At most half full.
    int bits = 1;
    while ((std::size_t{1} << bits) < 2 * distinct) ++bits;
    p.pairShift_ = 64 - bits;
    p.pairSlots_.assign(std::size_t{1} << bits, Problem::PairSlot{});
    const std::size_t mask = p.pairSlots_.size() - 1;
    p.pairEdgeList_.resize(pairs.size());
    for (std::size_t q = 0; q < pairs.size(); ++q) {
      p.pairEdgeList_[q] = pairs[q].second;
      if (q > 0 && pairs[q].first == pairs[q - 1].first) continue;
      std::size_t s = pairSlot(pairs[q].first, p.pairShift_);
      while (p.pairSlots_[s].count != 0) s = (s + 1) & mask;
      std::size_t end = q + 1;
      while (end < pairs.size() && pairs[end].first == pairs[q].first) ++end;
      p.pairSlots_[s] = {pairs[q].first, static_cast<int>(q), static_cast<int>(end - q)};
    }
  }
  for (auto &nb : p.targetNeighbours) {
    std::sort(nb.begin(), nb.end());
    nb.erase(std::unique(nb.begin(), nb.end()), nb.end());
  }
  return p;
}

namespace {

// Whether pattern edge k costs less on target edge l (`v` as the search sees
// it) than on target edge `than` (-1: deleted; `w`). Graph-edit figures are
// rounded differences: rounding keeps their order but can make two of them
// equal, and such ties are settled from the model's figures.
bool cheaperEdge(const Problem &p, int k, int l, double v, int than, double w) {
  if (v != w || p.mode != MatchMode::GraphEdit || !std::isfinite(v)) return v < w;
  const CostModel &m = *p.model;
  auto creation = [&m](int e) { return std::isinf(m.target.edgeCost[e]) ? 0.0 : m.target.edgeCost[e]; };
  double c = than < 0 ? m.pattern.edgeCost[k] : m.edgeDist(k, than);
  double d = than < 0 ? 0.0 : creation(than);
  return differenceLess(m.edgeDist(k, l), creation(l), c, d);
}

// One pattern edge and nothing to cover: its deletion or the cheapest
// target edge from x to y (either way when undirected), found by scanning
// the shorter adjacency list, which in sparse targets beats hashing.
double singleEdgeCost(const Problem &p, int k, int x, int y, int *pick) {
  const GraphCosts &tg = p.model->target;
  const double *row = p.edgeSub + static_cast<std::size_t>(k) * p.e2;
  double best = p.edgeDel[k];
  *pick = -1;
  auto consider = [&](int l) {
    if (cheaperEdge(p, k, l, row[l], *pick, best)) {
      best = row[l];
      *pick = l;
    }
  };
  if (x == y) {
    for (int l : p.targetLoops[x]) consider(l);
  } else if (p.directed) {
    const std::vector<int> &out = p.targetOut[x], &in = p.targetIn[y];
    for (int l : out.size() <= in.size() ? out : in)
      if (tg.edgeSource[l] == x && tg.edgeTarget[l] == y) consider(l);
  } else {
    const std::vector<int> &ax = p.targetOut[x], &ay = p.targetOut[y];
    for (int l : ax.size() <= ay.size() ? ax : ay)
      if ((tg.edgeSource[l] == x && tg.edgeTarget[l] == y) || (tg.edgeSource[l] == y && tg.edgeTarget[l] == x))
        consider(l);
  }
  return best;
}

}  // namespace

void chooseGroupEdgesExactly(const Problem &p, const PatternGroup &g, int x, int y, std::vector<int> &choice) {
  const std::span<const int> cols = p.targetEdgesBetween(x, y);
  const int rows = static_cast<int>(g.edges.size()), h = static_cast<int>(cols.size());
  if (h == 0 || (rows == 1 && p.mustCoverEdgeCount == 0)) return;  // settled exactly by groupCost
  // Partial injections of the rows into the columns: sum over t of
  // C(rows, t) h! / (h - t)!.
  double ways = 0, term = 1;
  for (int t = 0; t <= std::min(rows, h) && ways <= kExactChoiceLimit; ++t) {
    ways += term;
    term = term * (rows - t) / (t + 1) * (h - t);
  }
  if (ways > kExactChoiceLimit) return;
  const CostModel &m = *p.model;
  const bool graphEdit = p.mode == MatchMode::GraphEdit;
  // Exact terms of edge k on target edge l (or deleted), negated for the
  // choice compared with.
  auto addTerms = [&](ExactSum &s, int k, int l, bool negate) {
    double a = l < 0 ? m.pattern.edgeCost[k] : m.edgeDist(k, l);
    double b = l >= 0 && graphEdit && std::isfinite(m.target.edgeCost[l]) ? m.target.edgeCost[l] : 0.0;
    if (negate) std::swap(a, b);
    s.add(a);
    s.subtract(b);
  };
  std::vector<int> trial(rows, -1);
  std::vector<char> used(h, 0);
  ExactSum difference;
  auto better = [&]() {
    difference.clear();
    for (int r = 0; r < rows; ++r) {
      if (trial[r] == choice[r]) continue;
      addTerms(difference, g.edges[r], trial[r], false);
      addTerms(difference, g.edges[r], choice[r], true);
    }
    return difference.sign() < 0;
  };
  auto visit = [&](auto &self, int r) -> void {
    if (r == rows) {
      for (int c = 0; c < h; ++c)
        if (p.mustCoverEdge[cols[c]] && !used[c]) return;
      if (better()) choice = trial;
      return;
    }
    const int k = g.edges[r];
    if (std::isfinite(p.edgeDel[k])) {
      trial[r] = -1;
      self(self, r + 1);
    }
    for (int c = 0; c < h; ++c) {
      if (used[c] || !std::isfinite(p.edge(k, cols[c]))) continue;
      used[c] = 1;
      trial[r] = cols[c];
      self(self, r + 1);
      used[c] = 0;
    }
    trial[r] = -1;
  };
  visit(visit, 0);
}

double groupCost(const Problem &p, const PatternGroup &g, int x, int y, std::vector<int> *choice) {
  if (g.edges.size() == 1 && p.mustCoverEdgeCount == 0) {
    int pick;
    double c = singleEdgeCost(p, g.edges[0], x, y, &pick);
    if (choice) (*choice)[0] = pick;
    return c;
  }
  const std::span<const int> cols = p.targetEdgesBetween(x, y);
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
        if (cheaperEdge(p, k, l, c, pick, best)) {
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
