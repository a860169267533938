// Progress reports: the best cost shown is always that of a matching found,
// apart from the limit the search is looking below.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "brute_force.h"
#include "problem.h"
#include "progress_line.h"
#include "search.h"

namespace kestrel {
namespace {

// A dense pattern against a sparse target with creation costs of 1e9: the
// optimum needs deletions, and the search first looks below limits under it
// (large enough that the assignment bound at the root does not already
// reach the optimum).
// Alone, and on threads from the start (where one thread reports for all).
class ProgressReports : public testing::TestWithParam<int> {};

TEST_P(ProgressReports, BestCostIsAFoundMatchingsCostNotTheSearchLimit) {
  std::mt19937 rng(75);
  CostModel m = test::randomModel(rng, {14, 16, 30, 20, false, 0.0});
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  SearchParams params;
  if (GetParam() > 0) {
    params.threads = GetParam();
    params.parallelAfter = 0;
  }
  params.progressInterval = Clock::duration::zero();
  std::vector<Progress> seen;
  params.onProgress = [&](const Progress &progress) { seen.push_back(progress); };
  double optimum = HUGE_VAL;
  ASSERT_EQ(solve(p, params, [&](const Solution &s) { return optimum = s.cost, true; }).found, 1);

  bool searchedBelowOptimum = false;
  double previous = HUGE_VAL;
  for (const Progress &progress : seen) {
    EXPECT_EQ(progress.solution, 1);
    EXPECT_GE(progress.bestCost, optimum) << "a cost no matching has";
    EXPECT_LE(progress.bestCost, previous) << "the best cost found went up";
    previous = progress.bestCost;
    if (progress.searchLimit < optimum) searchedBelowOptimum = true;
  }
  // The case is only worth anything if the search did look below the optimum.
  EXPECT_TRUE(searchedBelowOptimum) << seen.size() << " progress reports";
}

INSTANTIATE_TEST_SUITE_P(Threads, ProgressReports, testing::Values(0, 3));

TEST(ProgressLine, ShowsTheBestCostAndTheLimitApart) {
  struct Case {
    double best, limit;
    const char *line;
  } cases[] = {
      {HUGE_VAL, HUGE_VAL,
       "kestrel: solution 2: 7.0 s, 1234 search nodes, no matching found yet, searching without a limit\n"},
      {HUGE_VAL, 1500000043.64,
       "kestrel: solution 2: 7.0 s, 1234 search nodes, no matching found yet, searching below 1500000043.640000\n"},
      {11000000193.26, 1500000043.64,
       "kestrel: solution 2: 7.0 s, 1234 search nodes, best cost found 11000000193.260000, searching below "
       "1500000043.640000\n"},
  };
  for (const Case &c : cases) {
    Progress progress{2, 1234, c.best, c.limit};
    EXPECT_EQ(progressLine(progress, 7.04), c.line);
  }
}

}  // namespace
}  // namespace kestrel
