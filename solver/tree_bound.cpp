#include "tree_bound.h"

#include <algorithm>
#include <cmath>

#include "bounds.h"
#include "cycle_bound.h"

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;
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
  anywhereSettled_.assign(p.n1, 0);
  memo_.assign(static_cast<std::size_t>(p.n1) * p.n2, Value{0, 0});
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
  stamp_.assign(static_cast<std::size_t>(p.n1) * p.n2, 0);
}

// What group `group` costs with its end `parentEnd` on z and the other on
// w: an edge kept on a target edge between them, or all deleted.
double TreeBound::groupKeep(int group, int parentEnd, int z, int w) {
  const PatternGroup &g = problem_.groups[group];
  return g.u == parentEnd ? groupCost(problem_, g, z, w, nullptr) : groupCost(problem_, g, w, z, nullptr);
}

TreeBound::Value TreeBound::placed(int v, int y) {
  const Problem &p = problem_;
  const std::size_t cell = static_cast<std::size_t>(v) * p.n2 + y;
  if (stamp_[cell] == round_) return memo_[cell];
  // The node, its loops and its groups to decided nodes, exactly.
  double cost = p.sub(v, y);
  if (cost < kInf) cost += bounds_.loopCost(v, y);
  double magnitude = std::fabs(cost);
  for (int gi : p.nodeGroups[v]) {
    if (cost == kInf) break;
    const int image = state_.image[otherEnd(p.groups[gi], v)];
    if (image == kUnplaced) {
      if (!treeGroup_[gi]) {
        const double half = halfAt_[(gi * 2 + (p.groups[gi].u == v ? 0 : 1)) * p.n2 + y];
        cost += half;
        magnitude += std::fabs(half);
      }
      continue;
    }
    const double c = image < 0 ? bounds_.groupDeletion(gi) : towardsPlaced(gi, v)[y];
    cost += c;
    magnitude += std::fabs(c);
  }
  for (int d : children_[v]) {
    if (cost == kInf) break;
    const Value h = hanging(d, y);
    cost += h.cost;
    magnitude += h.magnitude;
  }
  stamp_[cell] = round_;
  memo_[cell] = Value{cost, magnitude};
  return memo_[cell];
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
    for (int w : p.targetNeighbours[x]) row[w] = g.u == v ? groupCost(p, g, w, x, nullptr) : groupCost(p, g, x, w, nullptr);
  }
  return row;
}

TreeBound::Value TreeBound::hanging(int d, int z) {
  const Problem &p = problem_;
  const int g = parentGroup_[d], from = parent_[d];
  // Its tree group lost: the subtree anywhere (or deleted).
  const Value elsewhere = anywhere(d);
  Value best{bounds_.groupDeletion(g) + elsewhere.cost, groups_.magnitude[g] + elsewhere.magnitude};
  const PatternGroup &group = p.groups[g];
  if (group.edges.size() == 1) {
    // One edge: each target edge at z in its direction, kept or deleted.
    const int k = group.edges[0];
    const double deletion = p.edgeDel[k];
    const bool out = !p.directed || group.u == from;
    for (int l : out ? p.targetOut[z] : p.targetIn[z]) {
      const int w = p.otherTargetEnd(l, z);
      if (!bounds_.placeable(d, w)) continue;
      const double keep = std::min(p.edge(k, l), deletion);
      const Value there = placed(d, w);
      if (keep + there.cost < best.cost) best = Value{keep + there.cost, std::fabs(keep) + there.magnitude};
    }
    return best;
  }
  for (int w : p.targetNeighbours[z]) {  // (distinct)
    if (!bounds_.placeable(d, w)) continue;
    const double keep = groupKeep(g, from, z, w);
    const Value there = placed(d, w);
    if (keep + there.cost < best.cost) best = Value{keep + there.cost, std::fabs(keep) + there.magnitude};
  }
  return best;
}

TreeBound::Value TreeBound::anywhere(int v) {
  if (!anywhereSettled_[v]) {
    anywhere_[v] = free(v);
    anywhereSettled_[v] = 1;
  }
  return anywhere_[v];
}

// Node r with nothing placed above it: on any free target, or deleted
// (with its groups to decided nodes and the tree groups below it).
TreeBound::Value TreeBound::free(int r) {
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
    const int g = parentGroup_[d];
    const Value elsewhere = anywhere(d);
    best.cost += bounds_.groupDeletion(g) + elsewhere.cost;
    best.magnitude += groups_.magnitude[g] + elsewhere.magnitude;
  }
  for (int y = 0; y < p.n2; ++y) {
    if (!bounds_.placeable(r, y)) continue;
    const Value there = placed(r, y);
    if (there.cost < best.cost) best = there;
  }
  return best;
}

double TreeBound::bound(double &magnitude) {
  const Problem &p = problem_;
  if (++round_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0u);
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
  for (int v : order_) anywhereSettled_[v] = 0;

  double total = state_.cost;
  magnitude = 0;
  // The nodes next to placed ones, each with its subtree, then the roots
  // of the components with nothing placed.
  for (std::size_t q = 0; q < order_.size(); ++q) {
    const int c = order_[q];
    if (q < anchored && !state_.isPlaced(parent_[c])) continue;
    if (q >= anchored && parent_[c] >= 0) continue;
    const Value best = free(c);
    total += best.cost;
    magnitude += best.magnitude;
    if (total == kInf) return kInf;
  }
  return total;
}

}  // namespace kestrel
