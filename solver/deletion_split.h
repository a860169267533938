// Splitting a search by the pattern elements it may delete. Once a matching
// is known, a cheaper one can only delete elements whose deletion costs,
// over the cheapest way of keeping them, add up to less than the difference
// between that matching and the cheapest conceivable one. With creation
// costs far above the distances (1e9 next to units) that leaves at most one
// or two deletions, spread over a handful of choices: one search per choice,
// where everything else must be kept, is a search that the filtering of
// undeletable edges cuts short, where the whole search would explore every
// partial embedding before its bound feels a deletion.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "cost_model.h"
#include "problem.h"

namespace kestrel {

// The elements one part of the split may delete.
struct DeletableSet {
  std::vector<char> nodes;  // per pattern node
  std::vector<char> edges;  // per pattern edge
};

// What deleting each pattern element costs over the cheapest way of keeping
// it, and the parts of a split.
class DeletionSplit {
 public:
  explicit DeletionSplit(const Problem &problem);

  // Every matching sums (as the search forms it) to at least this.
  double least() const { return least_; }
  // The smallest extra cost of a deletion that has one (0 when none has).
  double step() const { return step_; }
  // Whether every deletion costs more than the whole range of the costs of
  // keeping elements, so that matchings rank first by their deletions (and
  // the problem is at cost scale 0).
  bool worthwhile() const { return worthwhile_; }
  // The parts that together hold every matching whose sum lies below
  // `below`: each allows the deletions of one maximal set of elements within
  // that room. Empty when more than `mostParts` would be needed.
  std::vector<DeletableSet> parts(double below, std::size_t mostParts) const;
  // The problem where every pattern element outside `part` may not be
  // deleted (a +inf creation cost), at scale 0 as the whole problem is, so
  // that their sums compare. It has the whole problem's model (matchings
  // are costed as the whole problem's) and shares the set-up that depends
  // on the target alone, or on the deletion costs of a node's own elements
  // (see EstimateMemo), with the problems of the other parts. The same
  // object each time: valid until the next call.
  const Problem &restricted(const DeletableSet &part);

 private:
  const Problem &problem_;
  std::optional<Problem> restricted_;  // made on first use
  std::vector<double> nodeExtra_, edgeExtra_;  // +inf: may not be deleted
  double least_ = 0;
  double magnitude_ = 0;  // of the sum `least_`, for its rounding
  double step_ = 0;
  bool worthwhile_ = false;
};

}  // namespace kestrel
