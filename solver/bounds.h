// Lower bounds on what the unplaced pattern nodes still add to a partial
// matching. An option of an unplaced node counts its node cost, the exact
// cost of its edges to placed neighbours and half the cheapest possible cost
// of its edges to unplaced neighbours (the other half goes to the other end),
// so the bounds hold for costs of any sign.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "assignment.h"
#include "cuts.h"
#include "filtering.h"
#include "idle_classes.h"
#include "pairwise_sum.h"
#include "partial_matching.h"
#include "problem.h"

namespace kestrel {

// One way to decide an unplaced pattern node.
struct Option {
  int target;    // target node, or -1 to delete
  double added;  // exact cost this choice adds now
  double key;    // `added` plus the half share of the edges to unplaced neighbours
};

// Which state of the Bounds a Frontier's entries for idle nodes follow. A
// copy follows none (it would miss the updates that go to the original).
struct FrontierSync {
  std::uint64_t token = 0;
  FrontierSync() = default;
  FrontierSync(const FrontierSync &) {}
  FrontierSync &operator=(const FrontierSync &) {
    token = 0;
    return *this;
  }
};

// What a search node works out about the unplaced pattern nodes. Used up
// before the search goes one level deeper, so one copy serves all levels.
// The entries of the idle nodes (no placed neighbour) only change with the
// round, and are rewritten only when a node becomes idle.
struct Frontier {
  std::vector<Option> options;      // options of the frontier nodes, node by node
  std::vector<int> first, last;     // each frontier node's slice of options
  std::vector<double> cheapest;     // each unplaced node's cheapest option
  std::vector<double> farPlacement; // bound on targets next to no placed neighbour's image
  std::vector<double> placement;    // each unplaced node's cheapest placement
  std::vector<double> deletion;     // and its deletion
  bool anyFrontierNode = false;     // some unplaced node has a placed neighbour
  double magnitude = 0;             // sum of the magnitudes of the cheapest options
  int mustPlace = 0;                // unplaced nodes that may not be deleted
  FrontierSync sync;

  // Room for a pattern of n nodes, nothing worked out yet.
  void reset(int n) {
    first.assign(n, 0);
    last.assign(n, 0);
    for (std::vector<double> *v : {&cheapest, &farPlacement, &placement, &deletion}) v->assign(n, HUGE_VAL);
    sync = FrontierSync();
  }
};

// Keeps, besides, each unplaced node's cheapest option in a sum that is
// updated as nodes are placed and taken back (the state tells it), so a
// search node costs work for its frontier nodes, not for every node.
class Bounds : private PlacementObserver {
 public:
  Bounds(const Problem &problem, PartialMatching &state, TargetMarks &marks);
  Bounds(const Bounds &) = delete;
  Bounds &operator=(const Bounds &) = delete;

  // Prepares the tables that depend on what earlier solutions forbid.
  void startRound(const Cuts &cuts);
  // The idle nodes by class, when there are enough of them to pay (else
  // nullptr); worked out once a round, then kept up to date.
  const IdleClasses *idleClasses();
  // From how many idle nodes on the classes are used (kIdleClassesFrom);
  // they give the same bounds and choices as the nodes one by one.
  void useIdleClassesFrom(int nodes) { idleClassesFrom_ = nodes; }

  // The cost of placing unplaced node i onto free target node j: `added` is
  // what it adds now, `key` also the share of its edges to unplaced
  // neighbours.
  void evaluatePlacement(int i, int j, double &added, double &key);
  void evaluateDeletion(int i, double &added, double &key) const;
  // Cost of i's self-loops when i goes to j.
  double loopCost(int i, int j) const;
  bool placeable(int i, int j) const { return !state_.targetUsed[j] && mayUse(i, j); }
  // Whether the filter and the cuts let i go to j, used or not.
  bool mayUse(int i, int j) const { return allowed_[index(i, j)] && cuts_->allows(i, j); }
  // The least unplaced node i can cost on its own (placed anywhere the cuts
  // allow, with its loops, or deleted with them); per round.
  double cheapestNodeAlone(int i) const { return std::min(cheapestNodeCost_[i], nodeDeletion_[i]); }
  // Deletion of node i with its loops.
  double nodeDeletion(int i) const { return nodeDeletion_[i]; }

  // Fills `f` for every unplaced node; returns the sum of their cheapest
  // options (+inf when some node has none).
  double assess(Frontier &f);
  // With more unplaced pattern nodes than free target nodes, all but that
  // many are deleted: a bound that the per-node minima miss. False when it
  // shows that nothing here comes below `limit`.
  bool placementsFit(const Frontier &f, double limit);
  // The unplaced nodes charged by one assignment onto distinct targets
  // (assignment_bound.cpp). False when that shows nothing comes below
  // `limit`.
  bool assignmentBoundBelow(const Frontier &f, double limit);
  // That bound on the whole matching (the placed cost included), with the
  // rounding it may carry; +inf when no assignment exists, NaN when it is
  // not worked out (one node left, or too large a matrix).
  double assignmentBound(const Frontier &f, double &roundingMargin);
  // Drops the assignments kept for warm starts, so that what follows does
  // not depend on what this object searched before.
  void forgetWarmStarts() {
    for (WarmStart &w : warm_) w.valid = false;
  }

  // After assignmentBound: where its assignment lists every free target
  // for every row, the complete matching it describes (the placed nodes as
  // they are, each unplaced node on its column's target or deleted); false
  // where there is none.
  bool completion(std::vector<int> &image) const;

  // A bound on every matching, worked out with nothing placed: the sum of
  // the nodes' cheapest options, or the assignment bound when higher.
  double rootBound();
  // Smallest positive creation cost of a pattern element (0 when none).
  double creationStep() const { return creationStep_; }
  // Placement estimate with no neighbour placed and every target free.
  // (+inf where no matching of finite cost places i onto j.)
  double placementEstimate(int i, int j) const {
    const int row = estimateRow_[i];
    if (row >= 0) return estimates_[static_cast<std::size_t>(row) * problem_.n2 + j];
    return allowed_[index(i, j)] ? problem_.sub(i, j) : HUGE_VAL;
  }
  // Targets with a finite estimate, cheapest first.
  const std::vector<int> &targetsByEstimate(int i) const { return targetsByEstimate_[i]; }
  // Deletion of a node with no placed neighbour, with half of its edges.
  double isolatedDeletion(int i) const { return nodeDeletion_[i] + halfEdgeDeletion_[i]; }
  // Half the deletion of i's edges to placed neighbours.
  double placedEdgeHalfDeletion(int i) const;
  const Cuts &cuts() const { return *cuts_; }
  const PairFilter &filter() const { return filter_; }

  // Rounding. A sum the search forms from amounts whose magnitudes add up to
  // `magnitude` is off from its exact value by at most sumError(magnitude)
  // (which also covers the negative parts that cancel inside the amounts).
  double sumError(double magnitude) const {
    return relativeError_ * (magnitude + 4 * negativeTotal_) + absoluteError_;
  }
  // A limit below which every sum of the search at most `value` lies, also
  // after the search takes amounts off it.
  double limitAbove(double value) const;
  // Whether a key computed in floating point may lie below `limit`.
  bool mayBeBelow(double key, double limit) const { return key - relativeError_ * std::fabs(key) < limit; }

 private:
  void standingChanged(int i) override;
  void fillIdle(Frontier &f, int i) const;
  void buildIdleClasses();
  std::size_t index(int i, int j) const { return static_cast<std::size_t>(i) * problem_.n2 + j; }
  double openEdgeCost(const std::vector<int> &edges, bool out, int j);
  const std::vector<int> &edgesAt(int j, bool out) const;
  int freeEnd(int l, int j) const;
  double farBound(int i) const;

  const Problem &problem_;
  const PartialMatching &state_;
  TargetMarks &marks_;
  const Cuts *cuts_ = nullptr;

  std::vector<double> groupDeletion_;     // all edges of a group deleted
  std::vector<double> nodeDeletion_;      // node deletion with its loops
  std::vector<double> halfEdgeDeletion_;  // half of all its other edges deleted
  PairFilter filter_;
  std::vector<char> allowed_;  // pairs the filter leaves, n1 x n2
  // Placement estimates of the nodes with edges or loops, a row each
  // (estimateRow_, -1 for the others: theirs is the substitution cost).
  std::vector<int> estimateRow_;
  std::vector<double> estimates_;
  std::vector<std::vector<int>> targetsByEstimate_;
  std::vector<double> edgeCheapest_;  // cheapest cost of each pattern edge anywhere
  double creationStep_ = 0;
  // Both 0 when every sum the search forms is exact (all figures multiples
  // of one power of two, and small enough).
  double relativeError_ = 0;  // of a sum of the search, per unit of magnitude
  double absoluteError_ = 0;  // of figures near the bottom of the double range
  double granule_ = 0;        // where sums are exact, all are multiples of it
  double negativeTotal_ = 0;  // the negative parts any pattern node's choices can hold
  // Per round (what the cuts allow):
  std::vector<double> cheapestPlacement_;  // with nothing placed
  std::vector<double> cheapestOption_;     // placement or deletion, nothing placed
  std::vector<double> cheapestNodeCost_;   // node cost with loops
  // Kept up to date as nodes change standing: each unplaced node's cheapest
  // option (an idle node's from the table above; a frontier node's as the
  // last assess found it, renewed by the next), and the idle nodes that may
  // not be deleted.
  PairwiseSum unplacedCheapest_;
  int idleMustPlace_ = 0;
  std::vector<char> countedMustPlace_;
  // Nodes that became idle since the last assess, whose entries the
  // Frontier that assess filled (syncToken_) has yet to take.
  std::vector<int> idleSince_;
  std::uint64_t syncToken_ = 0, lastToken_ = 0;
  IdleClasses idleClasses_;
  bool classesBuilt_ = false;  // this round
  int idleClassesFrom_ = kIdleClassesFrom;

  // Scratch.
  // Scratch of evaluatePlacement: the edges to unplaced neighbours, leaving
  // and entering; the target edges their cheapest choices take.
  std::vector<int> openEdges_[2], edgePicks_, edgeColumns_;
  Assignment edgeAssignment_;
  std::vector<double> gaps_;        // of placementsFit
  std::vector<int> freeTargets_, unplacedNodes_, rowToColumn_;
  std::vector<double> saving_;
  // Scratch of assignmentBound.
  std::vector<std::pair<int, double>> listed_;
  std::vector<int> listFirst_, columnTargets_, columnOf_;
  std::vector<double> privateCost_;
  std::vector<char> nextToUsed_;  // free targets next to a used one
  Assignment assignment_;
  // The assignment of each search depth, which its children start from.
  struct WarmStart {
    bool valid = false;     // potentials and pairs kept for the children
    bool complete = false;  // `assigned` is a complete matching of the unplaced nodes
    std::vector<int> image;             // the partial matching it was made for
    std::vector<int> columnTarget;      // shared columns: target node,
    std::vector<double> columnPotential;  // potential,
    std::vector<int> columnHolder;      // pattern node assigned or -1
    std::vector<double> privatePotential;  // per pattern node
    std::vector<char> privateHeld;      // per pattern node
    std::vector<int> assigned;          // per pattern node: target, or private / none
  };
  std::vector<WarmStart> warm_;
  void listEveryTarget(int i, const Frontier &f);
  bool listsEveryTarget() const;
};

}  // namespace kestrel
