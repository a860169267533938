// One search spread over several threads, with the same answer whatever
// their number and however they are scheduled.
//
// A search first runs alone, on the calling thread, for a fixed number of
// search nodes; most searches end there, and its answer is the answer. A
// search that is still running then is split into subtrees at a fixed
// depth, in its own order, which threads take one after another:
//  1. every thread searches subtrees against the cheapest matchings that
//     any thread has kept (one shared limit), until the optimum is proven:
//     its cost (for `keep` solutions, the cost of the last one) is unique,
//     whichever matchings of that cost were kept;
//  2. the threads search the subtrees again, for matchings of exactly that
//     cost, below a limit that no longer moves: each subtree's search is
//     then a function of the input alone, and the first such matchings in
//     the search's order (lowest subtree first) are the answer. A subtree
//     is abandoned once the subtrees before it hold enough of them.
// Solutions of equal cost come in the order of their node maps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "branch_and_bound.h"
#include "cuts.h"
#include "exact_cost.h"
#include "problem.h"
#include "search.h"

namespace kestrel {

// The cheapest matchings kept by all threads of one search, and the limit
// they set (once `keep` of them are kept).
class SharedIncumbents {
 public:
  using Kept = BranchAndBound::Kept;
  explicit SharedIncumbents(std::size_t keep) : keep_(keep) {}

  double limit() const { return limit_.load(std::memory_order_relaxed); }
  // Keeps `k` if it is among the `keep` cheapest (distinct node maps);
  // `exact` is the caller's own.
  void offer(const Kept &k, ExactCosts &exact);
  std::vector<Kept> kept() const;
  // Of the cheapest kept, +inf when none.
  double bestCost() const { return bestCost_.load(std::memory_order_relaxed); }

 private:
  mutable std::mutex mutex_;
  std::size_t keep_;
  std::vector<Kept> kept_;  // cheapest first
  std::atomic<double> limit_{HUGE_VAL};
  std::atomic<double> bestCost_{HUGE_VAL};
};

// A search for one solution (or, under cut 1, the `keep` cheapest), as
// BranchAndBound::run, going over to several threads when it is long.
class ThreadedSearch {
 public:
  using Outcome = BranchAndBound::Outcome;
  using Kept = BranchAndBound::Kept;

  ThreadedSearch(const Problem &problem, const SearchParams &params);
  ~ThreadedSearch();

  Outcome run(const Cuts &cuts, int index, int keep = 1, const BranchAndBound::Start &start = {});
  // As run(), on the calling thread alone, giving up after `budget` search
  // nodes in all (Unfinished): the same answer whatever the threads.
  Outcome runAlone(const Cuts &cuts, int index, int keep, const BranchAndBound::Start &start, std::uint64_t budget);
  const std::vector<Kept> &kept() const { return kept_; }
  // As BranchAndBound's, of the search on the calling thread.
  void remember(const std::vector<Kept> &matchings) { first_.remember(matchings); }
  const std::vector<Kept> &earlierAllowed(const Cuts &cuts) { return first_.earlierAllowed(cuts); }
  double capLimit() const { return first_.capLimit(); }
  Kept keptOf(const Matching &m) const { return first_.keptOf(m); }
  std::uint64_t searchNodes() const { return searchNodes_; }

 private:
  struct Phase;
  class Pool;
  Outcome runOnThreads(const Cuts &cuts, int index, int keep);
  bool splitInto(double limit, std::vector<BranchAndBound::Subtree> &out);
  bool provenOptimum(const Cuts &cuts, int index, int keep, SharedIncumbents &shared);
  bool tiesInOrder(const Cuts &cuts, int index, const std::vector<Kept> &known, std::vector<Kept> &ties);
  void onWorkers(Phase &phase, const std::function<void(BranchAndBound &, int)> &work);
  void sortEqualCostsByNodes(std::vector<Kept> &kept);
  bool expired() const;

  const Problem &problem_;
  const SearchParams &params_;
  SearchParams workerParams_;  // without progress lines
  PieceCosts pieceCosts_;      // of every search below (before them: they point to it)
  BranchAndBound first_;       // the search on the calling thread
  ExactCosts exact_;           // the calling thread's
  int threads_;
  std::vector<std::unique_ptr<BranchAndBound>> workers_;
  std::unique_ptr<Pool> pool_;  // started when a search first needs it
  int workerCount_ = 1;         // its threads
  std::vector<Kept> kept_;
  std::uint64_t searchNodes_ = 0;
  std::atomic<std::uint64_t> liveNodes_{0};  // for progress lines
  double shownLimit_ = HUGE_VAL;              // likewise
  const SharedIncumbents *shownIncumbents_ = nullptr;
  int shownIndex_ = 0;
  Clock::time_point nextProgress_;
};

}  // namespace kestrel
