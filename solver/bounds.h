// Lower bounds on what the unplaced pattern nodes still add to a partial
// matching. An option of an unplaced node counts its node cost, the exact
// cost of its edges to placed neighbours and half the cheapest possible cost
// of its edges to unplaced neighbours (the other half goes to the other end),
// so the bounds hold for costs of any sign.
#pragma once

#include <algorithm>
#include <cfloat>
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
  // A value below which no matching that takes this option sums (from the
  // search node's assignment; -inf where there is none).
  double bound = -HUGE_VAL;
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

  // Prepares the tables that depend on what earlier solutions forbid (the
  // estimates too, with `followCuts`: see followCuts below).
  void startRound(const Cuts &cuts, bool followCuts = true);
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
  // options (+inf when some node has none: wipedOut() tells which).
  double assess(Frontier &f);
  int wipedOut() const { return wipedOut_; }
  // The cheapest option that assess finds now for unplaced node i, which
  // has a placed neighbour (nothing recorded). Placing a node only removes
  // options of the others and makes none cheaper, so what it does to the
  // neighbours it brings to the frontier bounds what it adds to the sum.
  double frontierCheapest(int i);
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
  // not worked out (one node left, or too large a matrix). Once the bound
  // is seen to reach `limit` it is returned as it stands, without the
  // assignment being finished (nothing is then kept for boundWith, the
  // completion or the children).
  double assignmentBound(const Frontier &f, double &roundingMargin, double limit = HUGE_VAL);
  // Drops the assignments kept for warm starts, so that what follows does
  // not depend on what this object searched before.
  void forgetWarmStarts() {
    for (WarmStart &w : warm_) w.valid = false;
    for (KeptCells &k : keptCells_) k.valid = false;
  }

  // Whether the assignment at this search node lists every free target for
  // every unplaced node (few free targets, as in graph-edit pairs).
  bool listsEveryTarget() const;

  // After assignmentBound: where its assignment lists every free target
  // for every row, the complete matching it describes (the placed nodes as
  // they are, each unplaced node on its column's target or deleted); false
  // where there is none.
  bool completion(std::vector<int> &image) const;

  // After assignmentBound at this search node: a value below which no
  // matching that also places unplaced node i onto target j (-1: deletes
  // it) sums, from the assignment's dual and the reduced cost of that cell,
  // its rounding allowed for (onCostGrid may raise it further). -inf where
  // this search node has no assignment.
  double boundWith(int i, int j) const;
  // Where that assignment lists every free target: how many options of
  // unplaced node i (targets and deletion) it leaves below `limit`; -1
  // where it does not tell.
  long optionsWithin(int i, double limit) const;
  // The least that a matching can sum to whose sum is at least `bound`:
  // where every cost is a whole multiple of one amount (unit-like costs),
  // the next such multiple up, less what the sums' rounding may take off;
  // else `bound` itself.
  double onCostGrid(double bound) const;
  // What the assignment's sums over `terms` amounts of magnitudes adding up
  // to `magnitude` may be off by: nothing where every sum is exact.
  double assignmentRounding(double terms, double magnitude) const;

  // A bound on every matching, worked out with nothing placed: the sum of
  // the nodes' cheapest options, or the assignment bound when higher.
  double rootBound();
  // Smallest positive creation cost of a pattern element (0 when none).
  double creationStep() const { return creationStep_; }
  // Whether the costs take only a few distinct values (as in graph-edit
  // pairs with unit-like costs): many matchings then share each cost.
  bool fewCostValues() const { return fewCostValues_; }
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
  // Every edge of pattern edge group g deleted.
  double groupDeletion(int g) const { return groupDeletion_[g]; }
  // Half the deletion of i's edges to placed neighbours.
  double placedEdgeHalfDeletion(int i) const;
  const Cuts &cuts() const { return *cuts_; }
  const PairFilter &filter() const { return filter_; }
  PairFilter &filter() { return filter_; }

  // Whether no cost of the model is below 0: then taking options away (as
  // placing a node does) never lowers a node's cheapest option.
  bool noNegativeCosts() const { return negativeTotal_ == 0; }
  // Whether some node shares its excess with its edges (see nodeBase_):
  // placing a node then moves the share its unplaced neighbours were
  // charged into what the placement adds, and their cheapest options may
  // fall.
  bool sharesExcess() const { return !excess_.empty(); }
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
  // Whether a bound on the whole matching, the placed cost plus figures of
  // total magnitude `magnitude`, may lie below `limit`.
  bool wholeMayBeBelow(double bound, double magnitude, double limit) const {
    if (limit == HUGE_VAL) return bound < HUGE_VAL;
    return bound < limit + sumError(state_.costMagnitude + magnitude + std::fabs(limit));
  }

 private:
  void standingChanged(int i) override;
  void fillIdle(Frontier &f, int i) const;
  void buildIdleClasses();
  std::size_t index(int i, int j) const { return static_cast<std::size_t>(i) * problem_.n2 + j; }
  void workOutPlacement(int i, int j, double &added, double &key);
  void setUpPlacements(int i, double *keys);
  void setUpRow(int i, double *keys);
  std::vector<double> rowFigures(int i) const;
  // What group g costs with its end i on j and its other end on img.
  double placedGroupCost(const PatternGroup &g, int i, int j, int img) const;
  // An edge to an unplaced neighbour; with shared excess, also the other
  // end's excess row and the share of it that its target edge carries (0:
  // none).
  struct OpenEdge {
    int edge;
    double share;
    const double *farExcess;
    int far;  // the unplaced end, which must go to the target edge's other end
    // Its cost on target edge l whose other end is y (`row`: its costs).
    double costOn(const double *row, int l, int y) const { return share == 0 ? row[l] : row[l] + share * farExcess[y]; }
  };
  void addOpenEdges(const PatternGroup &g, int i);
  // Whether the open edge may lie on a target edge whose other end is y:
  // the cuts of the round let its unplaced end go there (under cuts 2 and 3
  // the targets of earlier solutions are often most of a node's
  // neighbours, whose edges must then be deleted). Not asked at set-up,
  // before any round: the estimates hold under every cut.
  bool farEndMayGo(const OpenEdge &e, int y) const { return cuts_ == nullptr || cuts_->allows(e.far, y); }
  double openEdgeCost(int dir, int j);
  // Whether the open edges `edges` cost the same, deleted and on each target
  // edge of `at` (never where one carries a share of excess).
  bool edgesCostAlike(const std::vector<OpenEdge> &edges, const std::vector<int> &at) const;
  // While the constructor fills a table of at least kLargeTable cells:
  // edges that may all be deleted are bounded edge by edge.
  static constexpr std::size_t kLargeTable = 4096;
  bool cheapSetUp_ = false;
  const std::vector<int> &edgesAt(int j, bool out) const;
  double farBound(int i) const;
  double scanFrontierNode(int i, std::vector<Option> *options, double &best);

  const Problem &problem_;
  const PartialMatching &state_;
  TargetMarks &marks_;
  const Cuts *cuts_ = nullptr;

  std::vector<double> groupDeletion_;     // all edges of a group deleted
  std::vector<double> nodeDeletion_;      // node deletion with its loops
  std::vector<double> halfEdgeDeletion_;  // half of all its other edges deleted
  // Where no cost is below 0, each node's cost on a target above its
  // cheapest target (its excess) is shared with its unplaced neighbours:
  // part of what a node costs on a target is charged to the edges at that
  // node, where it meets the edge's cost and the excess of the other end on
  // the other side. An edge whose two ends are cheap only on targets that no
  // target edge joins then pays its deletion or the dearer end, not both
  // halves at their cheapest. (A deleted node keeps its whole cost: its
  // edges are deleted wherever the other ends go.) Per node: its cheapest
  // target's cost with loops, the share of its excess that each of its
  // groups carries (a power of two, at most 1 / groups; 0 where nothing is
  // shared), and the excess on each target (n1 x n2; empty where no node
  // shares).
  std::vector<double> nodeBase_, groupShare_, excess_;
  void setUpShares();
  double nodePart(int i, double cost, int open) const;
  // A key >= 0 worked out in about `terms` steps from amounts >= 0, less
  // what those steps may have rounded up: it stays at or below its exact
  // value. (Where sums are exact, so is the key.)
  double keyBelow(double key, std::size_t terms) const {
    return relativeError_ > 0 && key > 0 && key < HUGE_VAL ? key - (4.0 * terms + 16) * DBL_EPSILON * key : key;
  }
  PairFilter filter_;
  std::vector<char> allowed_;  // pairs the filter leaves, n1 x n2
  // Placement estimates of the nodes with edges or loops, a row each
  // (estimateRow_, -1 for the others: theirs is the substitution cost).
  std::vector<int> estimateRow_;
  std::vector<double> estimates_;
  std::vector<std::vector<int>> targetsByEstimate_;
  // Under cuts 2 and 3 a round works the estimates out again where the cuts
  // reach: for pattern node i on target j where a neighbour of i may no
  // longer go to some neighbour of j (its edge there must then lie
  // elsewhere or be deleted). The other cells are those of the set-up
  // (kept in setUpEstimates_ once one is changed), so that the estimates
  // depend on the round's cuts alone, not on the rounds before.
  std::vector<double> setUpEstimates_;
  std::vector<std::size_t> followedCells_;  // cells that differ from the set-up's
  std::vector<char> cellNearCut_;           // scratch, n1 x n2
  void followCuts(const Cuts &cuts);
  double estimateAlone(int i, int j);
  // While estimateAlone works: every target counts as free.
  bool nothingPlaced_ = false;
  bool targetTaken(int y) const { return !nothingPlaced_ && state_.targetUsed[y]; }
  void sortByEstimate(int i);
  std::vector<double> edgeCheapest_;  // cheapest cost of each pattern edge anywhere
  // On small targets with nothing to cover (and fewer than 2^15 edges),
  // n2 x n2: the target edge from x to y (undirected: joining them), -1
  // none, -2 several. (Two bytes a cell: a table of 512 x 512 cells is
  // half a megabyte.)
  std::vector<std::int16_t> edgeBetween_;
  double creationStep_ = 0;
  bool fewCostValues_ = false;
  // Where every cost is a whole multiple of costGrid_ (0: not so), a sum of
  // the search lies within gridSlack_ of such a multiple.
  double costGrid_ = 0, gridSlack_ = 0;
  // From the distinct magnitudes of the (few) costs.
  void findCostGrid(const std::vector<double> &magnitudes);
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
  int wipedOut_ = -1;
  std::vector<char> countedMustPlace_;
  // Nodes that became idle since the last assess, whose entries the
  // Frontier that assess filled (syncToken_) has yet to take.
  std::vector<int> idleSince_;
  std::uint64_t syncToken_ = 0, lastToken_ = 0;
  IdleClasses idleClasses_;
  bool classesBuilt_ = false;  // this round
  int idleClassesFrom_ = kIdleClassesFrom;

  // Placements as last evaluated, n1 x n2 (empty on large matrices and
  // until evaluationsBeforeKeeping_ more have been evaluated, 0: never),
  // with the state's clock tick they are good from (0: none yet).
  struct Evaluated {
    double added = 0, key = 0;
    std::uint64_t tick = 0;
  };
  std::vector<Evaluated> evaluated_;
  std::size_t evaluationsBeforeKeeping_ = 0;

  // Scratch.
  // Scratch of evaluatePlacement: the edges to unplaced neighbours, leaving
  // and entering; the target edges their cheapest choices take.
  std::vector<OpenEdge> openEdges_[2];
  std::vector<int> edgePicks_, edgeColumns_;
  Assignment edgeAssignment_;
  std::vector<double> gaps_;        // of placementsFit
  std::vector<int> freeTargets_, unplacedNodes_, rowToColumn_;
  std::vector<double> saving_;
  // Scratch of assignmentBound.
  std::vector<std::pair<int, double>> listed_;
  std::vector<int> listFirst_, columnTargets_, columnOf_;
  std::vector<double> privateCost_, columnNeed_;
  std::vector<char> nextToUsed_;  // free targets next to a used one
  Assignment assignment_;
  // What boundWith reads of the last assignment: whether it holds for the
  // search node at hand, whether it was solved (else each row simply took
  // its cheapest cell), its bound, each unplaced node's row and each target's
  // column (the targets numbered listed in forcedTargets_), and the rounding
  // scale of its cells.
  bool forcedValid_ = false, forcedSolved_ = false, forcedComplete_ = false;
  double forcedBound_ = 0, forcedMagnitude_ = 0;
  std::vector<int> forcedRow_, forcedColumn_, forcedTargets_;
  std::vector<double> forcedRowBest_;
  double cellOf(int r, int j) const;
  double boundWithCell(int r, int j, double cell) const;
  void recordForced(bool complete, bool solved, double bound, double magnitude);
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
  // Where every row lists every free target and no filter narrows the
  // options, each depth keeps the cells it listed (+inf: not listed), n1 x
  // n2, for the matching it listed them for. A child that adds one
  // placement (a onto b) to it only works out again the rows of a's
  // neighbours and the cells at b's neighbours; the rest stay as they were.
  struct KeptCells {
    bool valid = false;
    std::vector<int> image;
    std::vector<double> cell;
  };
  std::vector<KeptCells> keptCells_;
  std::vector<char> nearPlaced_;  // scratch: targets next to b, pattern nodes next to a
  bool keepsCells() const;
  void listEveryTargetKept(const Frontier &f);
};

}  // namespace kestrel
