// Which pattern node the search decides next, and in which order it tries
// that node's options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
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
  BranchOrdering(const Problem &problem, const PartialMatching &state, Bounds &bounds, TargetMarks &marks);

  // The most constrained unplaced node: the fewest options whose bound
  // (`base` with the node's own cheapest option replaced) stays below
  // `limit`, per unit of the node's weight (see setLearning; a node with
  // one option first); among those the one with the most placed
  // neighbours, then on the shortest cycle of undeletable edges, then the
  // highest degree, then the lowest position. -1 when some node has no such
  // option: nothing here does.
  int pick(const Frontier &f, double base, double limit);

  // The options of node i whose key stays below `limitForNode`, cheapest
  // first. A dive takes only a few of the targets away from the placed
  // neighbours' images.
  void branches(int i, const Frontier &f, double limitForNode, bool dive, std::vector<Option> &out);

  // Among options of equal key, targets of higher degree come first; a
  // nonzero `shuffle` also stirs that order by a fixed pseudo-random amount
  // drawn from (shuffle, pattern node, target), so that each restart of a
  // search tries another order, the same on every run.
  void setShuffle(std::uint64_t shuffle) { shuffle_ = shuffle; }
  // Whether nodes hanging in trees off the cycles of undeletable edges wait
  // until the rest is placed (the default). They rarely decide whether a
  // matching exists, but where they do (a tree needing targets of high
  // degree), waiting fails late; restarts take turns.
  void setDeferHanging(bool defer) { deferHanging_ = defer; }

  // Where finding any matching is the hard part, the nodes whose options
  // run out often are where the pattern does not fit: while learning, each
  // such failure adds to the node's weight, and pick prefers heavy nodes,
  // so that later searches try the part that fails first. Only a search on
  // one thread learns (the weights are then a function of the input).
  void setLearning(bool learning) { learning_ = learning; }
  bool learning() const { return learning_; }
  // Takes the weights another ordering of the same problem learned.
  void adoptWeights(const BranchOrdering &from) {
    weight_ = from.weight_;
    anyWeight_ = from.anyWeight_;
  }
  void noteFailure(int i) {
    if (learning_) weight_[i] += 1.0, anyWeight_ = true;
  }

 private:
  // How many options of node i with no placed neighbour stay below its
  // threshold, counting no further than past `enough`.
  long idleCount(int i, double thr, long enough) const;
  void markNeighbourhood(int i);
  bool withinLimit(int i, int j, double limit) const;

  const Problem &problem_;
  const PartialMatching &state_;
  Bounds &bounds_;
  TargetMarks &marks_;
  double score(int i, long count) const;
  std::uint64_t shuffle_ = 0;
  bool learning_ = false, anyWeight_ = false;
  std::vector<double> weight_;  // per pattern node
  bool deferHanging_ = true;
  // Pattern nodes that peeling nodes of at most one neighbour removes:
  // trees hanging off the pattern's cycles, whatever their edges cost.
  std::vector<char> offCycles_;
  std::vector<std::pair<double, int>> tieOrder_;  // scratch of branches: (tie score, position)
  std::vector<Option> sorted_;
};

}  // namespace kestrel
