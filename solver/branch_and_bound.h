// Branch and bound over the pattern nodes for one solution. Each level
// places one pattern node (onto a free target node, or deletes it); a group
// of pattern edges is decided as soon as both its ends are placed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "bounds.h"
#include "cuts.h"
#include "cycle_bound.h"
#include "exact_cost.h"
#include "matching.h"
#include "ordering.h"
#include "partial_matching.h"
#include "piece_bound.h"
#include "problem.h"
#include "restart_nogoods.h"
#include "search.h"
#include "tree_bound.h"

namespace kestrel {

class SharedIncumbents;

class BranchAndBound {
 public:
  // Unfinished: the search-node budget ran out (see setNodeBudget).
  enum class Outcome { Optimal, Feasible, TimedOutEmpty, None, Unfinished };

  // `whole`, when given, is the problem that `problem` restricts (fewer
  // deletions allowed): each node map found is then kept with the edges
  // that cost least in the whole problem.
  BranchAndBound(const Problem &problem, const SearchParams &params, const Problem *whole = nullptr);

  // A matching kept by a run, with its cost summed exactly and rounded once.
  struct Kept {
    Matching matching;
    double cost;
    double upper;  // its cost as the search sums it, plus that sum's rounding
  };

  // Looks for the next `wanted` solutions under `cuts`: keeps the cheapest
  // matchings (distinct node maps) that `cuts` allow, until the solutions
  // they make (each the cheapest kept one that the cuts of the ones before
  // it allow; under cut 1 simply the first `wanted`) are complete, or
  // `mostKept` are kept; then only what is cheaper than the last of those
  // is looked for. `index` numbers the solution for the progress lines.
  struct Start {
    // A matching that no matching the cuts allow is cheaper than (an earlier
    // run proved it under fewer cuts): the widening limits start there, and
    // a floor above the cost cap ends the run at once.
    const Kept *floor = nullptr;
    // No matching the cuts allow sums to less (as the search forms sums).
    double floorSum = -HUGE_VAL;
    // What another search of the same matchings kept under the same cuts
    // (all of it, cheapest first): kept from the start, and whether that
    // search was bounded (looked only below the last of them).
    const std::vector<Kept> *carried = nullptr;
    bool carriedBounded = false;
    // Only matchings whose sums lie below this are looked for.
    double below = HUGE_VAL;
  };
  Outcome run(const Cuts &cuts, int index, int wanted, int mostKept, const Start &start);
  Outcome run(const Cuts &cuts, int index, int keep = 1) { return run(cuts, index, keep, keep, Start{}); }

  // A complete matching as a run would keep it: its cost, and a bound on
  // its sum as the search forms it.
  Kept keptOf(const Matching &m) const;

  // Matchings to start later runs from, where their cuts allow.
  void remember(const std::vector<Kept> &matchings);
  // The matchings remembered from earlier runs that `cuts` allow, cheapest
  // first.
  const std::vector<Kept> &earlierAllowed(const Cuts &cuts);

  // What the last run kept, cheapest first. Every matching the cuts allowed
  // that is not among them costs at least the last one, unless the run
  // stopped early; when the run was not `bounded`, they are all the
  // matchings the cuts allowed.
  const std::vector<Kept> &kept() const { return kept_; }
  bool bounded() const { return bounded_; }
  // Every matching within the cost cap sums to less than this (+inf
  // without a cap).
  double capLimit() const { return capLimit_; }
  std::uint64_t searchNodes() const { return searchNodes_; }
  // After a run that ended early: every matching the cuts allow costs at
  // least this (what the bands searched in vain show; -inf when none).
  double provenFloor() const;

  // --- Parts of one search run on several threads (search_threads.cpp) ---

  // run() gives up after this many search nodes of the full search (not
  // counting the dive and restarts before it) and returns Unfinished.
  void setNodeBudget(std::uint64_t nodes) { nodeBudget_ = nodes; }
  // The limit of the widening band `band` (see searchInBands); NaN when
  // there is no such band.
  double bandLimit(int band);
  static constexpr int kBands = 24;
  // After a run that returned Unfinished: the bands before this one were
  // searched to the end (and did not end the search), so the search goes
  // on from this band.
  int bandsSearched() const { return bandsSearched_; }
  // A limit below which every matching costing at most `cost` (a cost
  // as reported) lies, in the search's sums.
  double limitAtOrAbove(double cost) const { return bounds_.limitAbove(exact_.searchScaleAbove(cost)); }

  // One step on the way down from the root.
  struct Placement {
    int node;
    int target;    // or -1: deleted
    double added;  // what it adds to the cost
  };
  // A subtree of the search: the placements that lead to its root.
  using Subtree = std::vector<Placement>;
  // Appends to `out` the subtrees one level below subtree `from` (or the
  // leaf it is) that a search below `limit` visits, in the order it visits
  // them. Call after run(), which prepares the round.
  void split(double limit, const Subtree &from, std::vector<Subtree> &out);

  // Prepares searches of subtrees for one solution: `shared` (optional)
  // holds the matchings kept by every thread, and its limit prunes here.
  void startSubtrees(const Cuts &cuts, int index, int keep, SharedIncumbents *shared);
  // Searches one subtree below min(bandLimit, the incumbents' limit),
  // keeping the cheapest matchings (kept() accumulates over subtrees).
  void searchSubtree(const Subtree &subtree, double bandLimit);
  // Searches one subtree below the fixed `limit` for matchings that cost
  // exactly what `reference` costs, in the search's order, up to `wanted`:
  // kept() then holds them. The limit never moves, so the order is a
  // function of the input alone.
  void collectTies(const Subtree &subtree, double limit, const Matching &reference, std::size_t wanted);
  // Called every 1024 search nodes with the nodes spent so far; returning
  // true stops the search (as the deadline does).
  void setTick(std::function<bool(std::uint64_t)> onTick) { onTick_ = std::move(onTick); }
  // While searching subtrees: whenever `hungry` is above 0 (threads are out
  // of work), the untried options of the shallowest level that has some go
  // to `give`, as subtrees, in the search's order.
  void setGiving(const std::atomic<int> *hungry, std::function<void(std::vector<Subtree> &&)> give) {
    hungry_ = hungry;
    give_ = std::move(give);
  }
  bool stopped() const { return stopped_; }
  // The costs of the pattern's pieces (see piece_bound.h) come from and go
  // to `costs`, shared with the other searches of the problem.
  void usePieceCosts(PieceCosts *costs) { pieceBound_.useCosts(costs); }
  // run() gives up after this many search nodes in all, the dive and
  // restarts included, and returns Unfinished (for a search that another
  // one can replace).
  void setRunBudget(std::uint64_t nodes) { runBudget_ = nodes; }
  // Makes this the search of a piece of a larger pattern (see
  // PieceBound::searchPieceOf).
  void searchPieceOf(PieceCosts *costs, std::vector<int> outer) { pieceBound_.searchPieceOf(costs, std::move(outer)); }
  // Orders nodes by what `from` (a search of the same problem, on one
  // thread) learned of where the pattern fails.
  void adoptLearning(const BranchAndBound &from) { ordering_.adoptWeights(from.ordering_); }

 private:
  void startRound(const Cuts &cuts, int index, int keep);
  void searchInBands();
  bool searchWithRestarts();
  void enterSubtree(const Subtree &subtree);
  void leaveSubtree();
  void followSharedLimit();
  void giveAway(int depth);
  bool countSearchNode();
  void descend(int depth);
  void reachLeaf();
  void tryCompletion();
  bool structureAllows();
  bool full() const { return bounded_; }
  void keepCandidate(double cost, double upper);
  void tighten();
  // Index past the `wanted_`-th solution the kept matchings make, or 0.
  std::size_t solutionsEnd();
  bool expired() const;
  void tick();

  const Problem &problem_;
  const Problem *whole_;
  const SearchParams &params_;
  PartialMatching state_;
  TargetMarks marks_;
  Bounds bounds_;
  CycleBound cycleBound_;
  TreeBound treeBound_;
  PieceBound pieceBound_;
  BranchOrdering ordering_;
  Frontier frontier_;
  std::vector<std::vector<Option>> branches_;  // options being tried, per depth
  // Per depth: the unplaced neighbours of the node branched on, with their
  // cheapest options before it is placed.
  std::vector<std::vector<std::pair<int, double>>> around_;
  // (Fills aroundNow_ with their cheapest options after the placement.)
  bool placementMayBeBelow(const std::vector<std::pair<int, double>> &around, double withPlacement, double slack);
  std::vector<double> aroundNow_;
  const Cuts *cuts_ = nullptr;
  int solutionIndex_ = 0;

  // Incumbent and control. Limits are on costs as the search sums them.
  int keep_ = 1;  // kept at most
  int wanted_ = 1;
  std::vector<Kept> kept_;  // cheapest first
  // Only something cheaper than the last kept matching is looked for.
  bool bounded_ = false;
  std::vector<char> solutionMark_;  // scratch of solutionsEnd: what each solution forbids
  std::vector<std::size_t> solutionMarked_;
  // Matchings earlier runs kept at some point, the cheapest that the cuts
  // still allowed when last tidied first: the first incumbents of a later
  // run where its cuts allow them.
  std::vector<Kept> earlierKept_;
  void seedFromEarlierRuns();
  // Whether a kept matching has this node map.
  bool keeps(const std::vector<int> &nodes) const;
  void tidyEarlierKept();
  double floorSum_ = -HUGE_VAL;  // no allowed matching's sum lies much below
  double bandsCleared_ = -HUGE_VAL;  // the limit of the last band searched in vain
  Matching candidate_;
  // The complete matching of the latest assignment, and the last one
  // offered as a solution (children often repeat their parent's).
  std::vector<int> completion_, lastCompletion_;
  // What each placement made by placeRecorded replaced, newest last.
  struct Undo {
    int node;
    double cost, magnitude;
  };
  std::vector<Undo> undo_;
  void placeRecorded(int i, int j, double added);
  void takeBackTo(std::size_t mark);
  double capLimit_ = HUGE_VAL;        // a matching within the cost cap sums to less
  double runLimit_ = HUGE_VAL;        // the lower of that and what the run looks below
  double incumbentLimit_ = HUGE_VAL;  // below which a matching may be kept (within the cap)
  double bandLimit_ = HUGE_VAL;       // of the widening limits, while one is searched
  double limit_ = HUGE_VAL;           // the lower of the two: what is looked for
  int bandsSearched_ = 0;             // see bandsSearched()
  ExactCosts exact_;
  std::vector<int> assignedGroups_;  // groups whose edges an assignment decides
  std::vector<int> groupChoice_;
  bool diving_ = false;     // the first dive, which only wants an incumbent
  bool diveFound_ = false;  // and has one
  bool stopped_ = false;    // the deadline struck
  // A search with a budget (a restart, or the dive) gives up once
  // searchNodes_ reaches budgetEnd_ (0: no budget), and says so here.
  std::uint64_t budgetEnd_ = 0;
  bool abandoned_ = false;
  // While restarts run: the decisions of the current path, and what earlier
  // rounds found to lead nowhere.
  bool recording_ = false;
  std::vector<std::pair<int, int>> decisions_;
  RestartNogoods nogoods_;
  // Search nodes spent before the full search (the dive and any restarts),
  // which the node budget for going over to threads does not count.
  std::uint64_t nodesBeforeFullSearch_ = 0;
  std::uint64_t searchNodes_ = 0;
  Clock::time_point lastProgress_;

  // Runs over several threads.
  std::uint64_t nodeBudget_ = UINT64_MAX;
  std::uint64_t runBudget_ = UINT64_MAX;  // see setRunBudget
  bool budgetSpent_ = false;
  SharedIncumbents *shared_ = nullptr;
  std::function<bool(std::uint64_t)> onTick_;
  int splitDepth_ = -1;  // while splitting: where subtrees are cut off
  std::vector<Subtree> *splitOut_ = nullptr;
  Subtree path_;  // placements from the root to the current search node
  // The option loop of each depth: the node branched on, the option being
  // tried and where the loop ends.
  struct Loop {
    int node = -1;
    std::size_t at = 0, end = 0;
  };
  std::vector<Loop> loops_;
  int subtreeDepth_ = 0;  // of the subtree searched
  const std::atomic<int> *hungry_ = nullptr;
  std::function<void(std::vector<Subtree> &&)> give_;
  const Matching *tieReference_ = nullptr;  // while collecting ties
  std::size_t tiesWanted_ = 0;
};

}  // namespace kestrel
