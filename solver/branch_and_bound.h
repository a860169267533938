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
#include "search.h"

namespace kestrel {

class BranchAndBound {
 public:
  enum class Outcome { Optimal, Feasible, TimedOutEmpty, None };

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
  // they make, each the cheapest kept one that the cuts of the ones before
  // it allow, are `wanted` or `mostKept` matchings are kept; then only what
  // is cheaper than the last of those is looked for. `index` numbers the
  // solution for the progress lines.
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
  Outcome run(const Cuts &cuts, int index, int wanted = 1) { return run(cuts, index, wanted, wanted, Start{}); }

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
  std::uint64_t searchNodes() const { return searchNodes_; }

 private:
  void searchInBands();
  void descend(int depth);
  void reachLeaf();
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
  BranchOrdering ordering_;
  Frontier frontier_;
  std::vector<std::vector<Option>> branches_;  // options being tried, per depth
  const Cuts *cuts_ = nullptr;
  int solutionIndex_ = 0;

  // Incumbent and control. Limits are on costs as the search sums them.
  int wanted_ = 1;
  std::size_t mostKept_ = 1;
  std::vector<Kept> kept_;  // cheapest first
  // Something cheaper than the last kept matching is all that is looked for.
  bool bounded_ = false;
  std::vector<char> solutionMark_;  // scratch of solutionsEnd: what each solution forbids
  std::vector<std::size_t> solutionMarked_;
  // Matchings earlier runs kept at some point, the cheapest that the cuts
  // still allowed when last tidied first: the first incumbents of a later
  // run where its cuts allow them.
  std::vector<Kept> earlierKept_;
  void seedFromEarlierRuns();
  void tidyEarlierKept();
  double floorSum_ = -HUGE_VAL;  // no allowed matching's sum lies much below
  Matching candidate_;
  double capLimit_ = HUGE_VAL;        // a matching within the cost cap sums to less
  double runLimit_ = HUGE_VAL;        // the lower of that and what the run looks below
  double incumbentLimit_ = HUGE_VAL;  // below which a matching may be kept (within the cap)
  double bandLimit_ = HUGE_VAL;       // of the widening limits, while one is searched
  double limit_ = HUGE_VAL;           // the lower of the two: what is looked for
  ExactCosts exact_;
  std::vector<int> assignedGroups_;  // groups whose edges an assignment decides
  std::vector<int> groupChoice_;
  bool diving_ = false;     // the first dive, which only wants an incumbent
  bool diveFound_ = false;  // and has one
  bool stopped_ = false;    // the deadline struck
  std::uint64_t searchNodes_ = 0;
  Clock::time_point lastProgress_;
};

}  // namespace kestrel
