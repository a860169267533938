// Branch and bound over the pattern nodes for one solution. Each level
// places one pattern node (onto a free target node, or deletes it); a group
// of pattern edges is decided as soon as both its ends are placed.
#pragma once

#include <cstdint>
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

class BranchAndBound {
 public:
  enum class Outcome { Optimal, Feasible, TimedOutEmpty, None };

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

 private:
  void searchInBands();
  bool searchWithRestarts();
  void descend(int depth);
  void reachLeaf();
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
  std::vector<std::pair<int, int>> path_;
  RestartNogoods nogoods_;
  std::uint64_t searchNodes_ = 0;
  Clock::time_point lastProgress_;
};

}  // namespace kestrel
