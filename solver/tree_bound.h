// A lower bound that follows the pattern's edges out from the placed nodes.
// The unplaced nodes hang in a forest: each reached from a placed node (or,
// in a component with none placed, from its lowest node) through one group,
// its tree group. A node's cheapest cost with its subtree is worked out over
// the target by dynamic programming: each tree group either keeps an edge,
// so the child lies next to its parent's target, or loses all its edges;
// the other groups count their cheapest cost. Only injectivity is relaxed.
// In a sparse target this sees what the per-node bounds miss: a node two
// edges away from a placed one must lie two steps from its image (or pay a
// deletion), however cheap it is elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "partial_matching.h"
#include "problem.h"

namespace kestrel {

class Bounds;
struct GroupCosts;

class TreeBound {
 public:
  TreeBound(const Problem &problem, const PartialMatching &state, Bounds &bounds, const GroupCosts &groups);

  // Whether the bound is worked out at all: patterns with edges in small
  // targets (every free target is tried for each node).
  bool active() const { return active_; }
  // A lower bound on every matching that completes the partial one;
  // `magnitude` gets the sum of the magnitudes of the amounts it adds to
  // the cost (as the search's rounding allowance wants).
  double bound(double &magnitude);

 private:
  struct Value {
    double cost;
    double magnitude;
  };
  // Worked out bottom up, children before their parents, each for every
  // target at once:
  // node v on target y with its subtree (+inf where v may not go);
  void placeEverywhere(int v);
  // child d of a node on target z: kept next to z, or its tree group lost;
  void hangEverywhere(int d);
  // the least v's subtree can cost with v anywhere or deleted.
  Value anywhere(int v) const;
  // child d with its tree group lost, as both of the above count it.
  Value treeGroupLost(int d) const;
  double groupKeep(int group, int parentEnd, int z, int w);
  const double *towardsPlaced(int gi, int v);
  Value *placedRow(int v) { return placed_.data() + static_cast<std::size_t>(v) * problem_.n2; }
  Value *hangingRow(int v) { return hanging_.data() + static_cast<std::size_t>(v) * problem_.n2; }

  const Problem &problem_;
  const PartialMatching &state_;
  Bounds &bounds_;
  bool active_ = false;
  const GroupCosts &groups_;
  std::vector<double> nodeAt_;  // n1 x n2: node cost with its loops

  // Per search node.
  std::vector<int> parent_, parentGroup_;  // tree group of each reached node, -1
  std::vector<std::vector<int>> children_;
  std::vector<int> order_;  // reached nodes, parents first
  std::vector<char> treeGroup_;
  std::vector<Value> anywhere_;        // per node
  std::vector<Value> placed_, hanging_;  // n1 x n2 each
  std::vector<double> groupAt_;        // groups x n2, see towardsPlaced
  std::vector<double> halfAt_;         // groups x 2 ends x n2
  std::vector<std::uint32_t> groupAtStamp_;
  std::uint32_t round_ = 0;
  std::vector<char> reached_;
};

}  // namespace kestrel
