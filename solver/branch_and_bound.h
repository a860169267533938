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
#include "exact_cost.h"
#include "matching.h"
#include "ordering.h"
#include "partial_matching.h"
#include "problem.h"
#include "restart_nogoods.h"
#include "search.h"

namespace kestrel {

class SharedIncumbents;

class BranchAndBound {
 public:
  // Unfinished: the search-node budget ran out (see setNodeBudget).
  enum class Outcome { Optimal, Feasible, TimedOutEmpty, None, Unfinished };

  BranchAndBound(const Problem &problem, const SearchParams &params);

  // A matching kept by a run, with its cost summed exactly and rounded once.
  struct Kept {
    Matching matching;
    double cost;
    double upper;  // its cost as the search sums it, plus that sum's rounding
  };

  // Looks for the `keep` cheapest matchings with distinct node maps that
  // `cuts` allow; `index` numbers the solution for the progress lines.
  Outcome run(const Cuts &cuts, int index, int keep = 1);

  // What the last run kept, cheapest first.
  const std::vector<Kept> &kept() const { return kept_; }
  std::uint64_t searchNodes() const { return searchNodes_; }

  // --- Parts of one search run on several threads (search_threads.cpp) ---

  // run() gives up after this many search nodes and returns Unfinished.
  void setNodeBudget(std::uint64_t nodes) { nodeBudget_ = nodes; }
  // The limit of the widening band `band` (see searchInBands); NaN when
  // there is no such band.
  double bandLimit(int band);
  static constexpr int kBands = 16;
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
  // The subtrees `depth` levels below the root (or leaves above) that a
  // search below `limit` visits, in the order it visits them. Call after
  // run(), which prepares the round.
  void split(double limit, int depth, std::vector<Subtree> &out);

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

 private:
  void startRound(const Cuts &cuts, int index, int keep);
  void searchInBands();
  bool searchWithRestarts();
  void enterSubtree(const Subtree &subtree);
  void leaveSubtree(const Subtree &subtree);
  void followSharedLimit();
  void giveAway(int depth);
  void descend(int depth);
  void reachLeaf();
  void tryCompletion();
  bool full() const { return kept_.size() == static_cast<std::size_t>(keep_); }
  bool expired() const;
  void tick();

  const Problem &problem_;
  const SearchParams &params_;
  PartialMatching state_;
  TargetMarks marks_;
  Bounds bounds_;
  BranchOrdering ordering_;
  Frontier frontier_;
  std::vector<std::vector<Option>> branches_;  // options being tried, per depth
  const Cuts *cuts_ = nullptr;
  int solutionIndex_ = 0;

  // Incumbent and control. Limits are on costs as the search sums them.
  int keep_ = 1;
  std::vector<Kept> kept_;  // cheapest first, at most keep_
  // Matchings earlier runs kept at some point: the first incumbent of a
  // later run where its cuts allow one.
  std::vector<Kept> earlierKept_;
  void seedFromEarlierRuns();
  Matching candidate_;
  // The complete matching of the latest assignment, and the last one
  // offered as a solution (children often repeat their parent's).
  std::vector<int> completion_, lastCompletion_;
  struct Undo {
    int node;
    double cost, magnitude;
  };
  std::vector<Undo> undo_;
  double capLimit_ = HUGE_VAL;        // a matching within the cost cap sums to less
  double incumbentLimit_ = HUGE_VAL;  // below which a matching may be kept (within the cap)
  double bandLimit_ = HUGE_VAL;       // of the widening limits, while one is searched
  double limit_ = HUGE_VAL;           // the lower of the two: what is looked for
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
  std::vector<std::pair<double, double>> entered_;  // cost and magnitude before each placement of a subtree
};

}  // namespace kestrel
