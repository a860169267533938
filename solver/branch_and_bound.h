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
  void noteLeftOut(double bound, double error);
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
  // The bounds of what a band leaves out, binned by how far they lie above
  // its limit (16 bins per creation step, the last one open).
  class LeftOut {
   public:
    void start(double base, double step);
    // `bound` as the search computed it; `surely` below its exact value.
    void note(double bound, double surely);
    // Below every matching left out.
    double floor() const { return floor_; }
    // The largest bound noted in the first bins that hold `wanted` noted
    // bounds between them (or all there are); +inf when none was noted.
    double reach(std::uint64_t wanted) const;

   private:
    static constexpr int kBins = 1024;
    double base_ = 0, width_ = 1, floor_ = HUGE_VAL;
    std::vector<std::uint64_t> count_;
    std::vector<double> largest_;
  };
  LeftOut leftOut_;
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
