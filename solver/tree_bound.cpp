#include "tree_bound.h"

#include <algorithm>
#include <cmath>

#include "bounds.h"
#include "cycle_bound.h"

namespace kestrel {
namespace {

// Worked out for patterns of up to this many nodes in targets of up to
// this many: every free target is tried for every node.
constexpr int kMostNodes = 64;
constexpr int kEveryTarget = 64;

}  // namespace

TreeBound::TreeBound(const Problem &problem, const PartialMatching &state, Bounds &bounds, const GroupCosts &groups)
    : problem_(problem), state_(state), bounds_(bounds), groups_(groups) {
  const Problem &p = problem;
  // On larger targets, where each node would try hundreds of targets, it
  // was measured to cost more than it prunes.
  active_ = p.e1 > 0 && p.n1 <= kMostNodes && p.n2 <= kEveryTarget;
  if (!active_) return;
  parent_.assign(p.n1, -1);
  parentGroup_.assign(p.n1, -1);
  children_.assign(p.n1, {});
  treeGroup_.assign(p.groups.size(), 0);
  anywhere_.assign(p.n1, Value{0, 0});
  placed_.assign(static_cast<std::size_t>(p.n1) * p.n2, Value{0, 0});
  hanging_.assign(static_cast<std::size_t>(p.n1) * p.n2, Value{0, 0});
  nodeAt_.assign(static_cast<std::size_t>(p.n1) * p.n2, kInf);
  for (int v = 0; v < p.n1; ++v)
    for (int y = 0; y < p.n2; ++y) {
      double cost = p.sub(v, y);
      if (cost < kInf) cost += bounds.loopCost(v, y);
      nodeAt_[static_cast<std::size_t>(v) * p.n2 + y] = cost;
    }
  groupAt_.assign(p.groups.size() * static_cast<std::size_t>(p.n2), 0);
  // Half the least each group can cost with one end on each target: each
  // edge kept on one of the target edges there in its direction, or
  // deleted (the other half goes to the other end).
  halfAt_.assign(p.groups.size() * 2 * static_cast<std::size_t>(p.n2), 0);
  const GraphCosts &tg = p.model->target;
  for (std::size_t gi = 0; gi < p.groups.size(); ++gi)
    for (int side = 0; side < 2; ++side)
      for (int y = 0; y < p.n2; ++y) {
        double half = 0;
        for (int k : p.groups[gi].edges) {
          double least = p.edgeDel[k];
          for (int l : !p.directed || side == 0 ? p.targetOut[y] : p.targetIn[y])
            if (tg.edgeSource[l] != tg.edgeTarget[l]) least = std::min(least, p.edge(k, l));
          half += 0.5 * least;
        }
        halfAt_[(gi * 2 + side) * p.n2 + y] = half;
      }
  groupAtStamp_.assign(p.groups.size(), 0);
}

// What group `group` costs with its end `parentEnd` on z and the other on
// w: an edge kept on a target edge between them, or all deleted.
double TreeBound::groupKeep(int group, int parentEnd, int z, int w) {
  const PatternGroup &g = problem_.groups[group];
  return g.u == parentEnd ? groupCost(problem_, g, z, w, nullptr) : groupCost(problem_, g, w, z, nullptr);
}

void TreeBound::placeEverywhere(int v) {
  const Problem &p = problem_;
  const int n2 = p.n2;
  const double *node = nodeAt_.data() + static_cast<std::size_t>(v) * n2;
  Value *row = placedRow(v);
  // The node and its loops; then, term by term for every target at once
  // (each target's sum in the same order), its groups to decided nodes,
  // exactly, half of its other groups but the tree groups, and the subtrees
  // of its children. (A sum that reaches +inf stays there.)
  for (int y = 0; y < n2; ++y) {
    const double cost = bounds_.placeable(v, y) ? node[y] : kInf;
    row[y] = Value{cost, std::fabs(cost)};
  }
  for (int gi : p.nodeGroups[v]) {
    const PatternGroup &g = p.groups[gi];
    const int image = state_.image[otherEnd(g, v)];
    if (image == kUnplaced && treeGroup_[gi]) continue;
    if (image < 0 && image != kUnplaced) {
      const double c = bounds_.groupDeletion(gi);
      for (int y = 0; y < n2; ++y) {
        row[y].cost += c;
        row[y].magnitude += std::fabs(c);
      }
      continue;
    }
    const double *add = image == kUnplaced ? halfAt_.data() + (gi * 2 + (g.u == v ? 0 : 1)) * n2 : towardsPlaced(gi, v);
    for (int y = 0; y < n2; ++y) {
      row[y].cost += add[y];
      row[y].magnitude += std::fabs(add[y]);
    }
  }
  for (int d : children_[v]) {
    const Value *h = hangingRow(d);
    for (int y = 0; y < n2; ++y)
      if (row[y].cost < kInf) {  // (a hanging row holds only what the parent may use)
        row[y].cost += h[y].cost;
        row[y].magnitude += h[y].magnitude;
      }
  }
}

// What group gi costs with its unplaced end v on each target and its other
// end where it is placed, worked out once per search node.
const double *TreeBound::towardsPlaced(int gi, int v) {
  const Problem &p = problem_;
  double *row = groupAt_.data() + static_cast<std::size_t>(gi) * p.n2;
  if (groupAtStamp_[gi] == round_) return row;
  groupAtStamp_[gi] = round_;
  const PatternGroup &g = p.groups[gi];
  const int x = state_.image[otherEnd(g, v)];
  std::fill(row, row + p.n2, bounds_.groupDeletion(gi));
  if (g.edges.size() == 1) {
    const int k = g.edges[0];
    // Undirected, every edge at x; directed, those between x and v's side.
    for (int l : !p.directed || g.u != v ? p.targetOut[x] : p.targetIn[x]) {
      const int w = p.otherTargetEnd(l, x);
      row[w] = std::min(row[w], p.edge(k, l));
    }
  } else {
    for (int w : p.targetNeighbours[x]) row[w] = groupKeep(gi, otherEnd(g, v), x, w);
  }
  return row;
}

void TreeBound::hangEverywhere(int d) {
  const Problem &p = problem_;
  const int g = parentGroup_[d], from = parent_[d];
  const Value lost = treeGroupLost(d);
  const Value *there = placedRow(d);
  Value *row = hangingRow(d);
  const PatternGroup &group = p.groups[g];
  const bool single = group.edges.size() == 1;
  // One edge: each target edge at z in its direction, kept or deleted.
  const int k = group.edges[0];
  const double deletion = p.edgeDel[k];
  const bool out = !p.directed || group.u == from;
  // (Only where the parent may go: nothing reads the rest.)
  for (int z = 0; z < p.n2; ++z) {
    if (!bounds_.placeable(from, z)) continue;
    Value best = lost;
    if (single) {
      for (int l : out ? p.targetOut[z] : p.targetIn[z]) {
        // (A target d may not use has an infinite cost there.)
        const int w = p.otherTargetEnd(l, z);
        const double keep = std::min(p.edge(k, l), deletion);
        if (keep + there[w].cost < best.cost) best = Value{keep + there[w].cost, std::fabs(keep) + there[w].magnitude};
      }
    } else {
      for (int w : p.targetNeighbours[z]) {  // (distinct)
        if (!bounds_.placeable(d, w)) continue;
        const double keep = groupKeep(g, from, z, w);
        if (keep + there[w].cost < best.cost) best = Value{keep + there[w].cost, std::fabs(keep) + there[w].magnitude};
      }
    }
    row[z] = best;
  }
}

// Child d with its tree group lost: the group deleted, the subtree
// anywhere (or deleted).
TreeBound::Value TreeBound::treeGroupLost(int d) const {
  const int g = parentGroup_[d];
  const Value elsewhere = anywhere_[d];
  return Value{bounds_.groupDeletion(g) + elsewhere.cost, groups_.magnitude[g] + elsewhere.magnitude};
}

// Node r with nothing placed above it: on any free target, or deleted
// (with its groups to decided nodes and the tree groups below it).
TreeBound::Value TreeBound::anywhere(int r) const {
  const Problem &p = problem_;
  double added, key;
  bounds_.evaluateDeletion(r, added, key);
  Value best{added, std::fabs(added)};
  for (int gi : p.nodeGroups[r])
    if (!treeGroup_[gi] && !state_.isPlaced(otherEnd(p.groups[gi], r))) {
      best.cost += 0.5 * bounds_.groupDeletion(gi);
      best.magnitude += 0.5 * groups_.magnitude[gi];
    }
  for (int d : children_[r]) {
    const Value lost = treeGroupLost(d);
    best.cost += lost.cost;
    best.magnitude += lost.magnitude;
  }
  const Value *row = placed_.data() + static_cast<std::size_t>(r) * p.n2;
  for (int y = 0; y < p.n2; ++y)
    if (row[y].cost < best.cost) best = row[y];
  return best;
}

double TreeBound::bound(double &magnitude) {
  const Problem &p = problem_;
  if (++round_ == 0) {
    std::fill(groupAtStamp_.begin(), groupAtStamp_.end(), 0u);
    round_ = 1;
  }
  // The forest: breadth first from the placed nodes, then from the lowest
  // node of each component with nothing placed.
  order_.clear();
  for (int i = 0; i < p.n1; ++i) {
    parent_[i] = parentGroup_[i] = -1;
    children_[i].clear();
  }
  std::fill(treeGroup_.begin(), treeGroup_.end(), 0);
  std::vector<char> &reached = reached_;  // (a member: no allocation per call)
  reached.assign(p.n1, 0);
  auto reachFrom = [&](int v) {
    for (int gi : p.nodeGroups[v]) {
      const int w = otherEnd(p.groups[gi], v);
      if (state_.isPlaced(w) || reached[w]) continue;
      reached[w] = 1;
      parent_[w] = v;
      parentGroup_[w] = gi;
      treeGroup_[gi] = 1;
      children_[v].push_back(w);
      order_.push_back(w);
    }
  };
  for (int a = 0; a < p.n1; ++a)
    if (state_.image[a] >= 0) reachFrom(a);
  for (std::size_t q = 0; q < order_.size(); ++q) reachFrom(order_[q]);
  const std::size_t anchored = order_.size();
  for (int i = 0; i < p.n1; ++i) {
    if (state_.isPlaced(i) || reached[i]) continue;
    reached[i] = 1;
    const std::size_t from = order_.size();
    order_.push_back(i);
    for (std::size_t q = from; q < order_.size(); ++q) reachFrom(order_[q]);
  }
  // Children before their parents.
  for (std::size_t q = order_.size(); q-- > 0;) {
    const int v = order_[q];
    placeEverywhere(v);
    anywhere_[v] = anywhere(v);
    if (parent_[v] >= 0 && !state_.isPlaced(parent_[v])) hangEverywhere(v);
  }

  double total = state_.cost;
  magnitude = 0;
  // The nodes next to placed ones, each with its subtree, then the roots
  // of the components with nothing placed.
  for (std::size_t q = 0; q < order_.size(); ++q) {
    const int c = order_[q];
    if (q < anchored && !state_.isPlaced(parent_[c])) continue;
    if (q >= anchored && parent_[c] >= 0) continue;
    const Value best = anywhere_[c];
    total += best.cost;
    magnitude += best.magnitude;
    if (total == kInf) return kInf;
  }
  return total;
}

}  // namespace kestrel
