// Which pattern node the search decides next, and in which order it tries
// that node's options.
#pragma once

#include <cstddef>
#include <vector>

#include "bounds.h"
#include "partial_matching.h"
#include "problem.h"

namespace kestrel {

// The first dive, which only looks for an incumbent, tries at most this many
// targets that no placed neighbour's image is next to.
constexpr std::size_t kDiveWidth = 8;

class BranchOrdering {
 public:
  BranchOrdering(const Problem &problem, const PartialMatching &state, Bounds &bounds, TargetMarks &marks)
      : problem_(problem), state_(state), bounds_(bounds), marks_(marks) {}

  // The most constrained unplaced node: the fewest options whose bound
  // (`base` with the node's own cheapest option replaced) stays below
  // `limit`. -1 when some node has no such option: nothing here does.
  int pick(const Frontier &f, double base, double limit) const;

  // The options of node i whose key stays below `limitForNode`, cheapest
  // first. A dive takes only a few of the targets away from the placed
  // neighbours' images. `leftOut` becomes a bound on the keys of the
  // options left out for reaching the limit (+inf when none).
  void branches(int i, const Frontier &f, double limitForNode, bool dive, std::vector<Option> &out,
                double &leftOut);

 private:
  void markNeighbourhood(int i);

  const Problem &problem_;
  const PartialMatching &state_;
  Bounds &bounds_;
  TargetMarks &marks_;
};

}  // namespace kestrel
