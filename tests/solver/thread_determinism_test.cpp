// A search spread over threads gives the same solutions whatever their
// number and from run to run, also where many matchings cost the same.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "brute_force.h"
#include "problem.h"
#include "search.h"
#include "solution_output.h"

namespace kestrel {
namespace {

// The solutions' blocks, as the program prints them.
std::string blocks(const Problem &problem, const SearchParams &params) {
  std::string out;
  SolveResult r = solve(problem, params, [&](const Solution &s) {
    out += formatSolution(s.index, s.optimal, s.cost, s.matching);
    return true;
  });
  out += "found " + std::to_string(r.found) + ", reason " + std::to_string(static_cast<int>(r.reason)) + "\n";
  return out;
}

struct Case {
  std::string name;
  CostModel model;
  MatchMode mode;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"K4 in torus", test::completeInTorus(4, 4, 4, 3, 1), MatchMode::Subgraph});
  out.push_back({"K5 in torus, graph edit", test::completeInTorus(5, 3, 4, 2, 1), MatchMode::GraphEdit});
  // Deletions forbidden: the 4-cycles of the torus, all of cost 0.
  CostModel cycles = test::completeInTorus(4, 4, 4, HUGE_VAL, HUGE_VAL);
  for (int k = cycles.pattern.edgeCount() - 1; k >= 0; --k)
    if (cycles.pattern.edgeTarget[k] - cycles.pattern.edgeSource[k] == 2) {  // the diagonals go
      cycles.pattern.edgeSource.erase(cycles.pattern.edgeSource.begin() + k);
      cycles.pattern.edgeTarget.erase(cycles.pattern.edgeTarget.begin() + k);
      cycles.pattern.edgeCost.erase(cycles.pattern.edgeCost.begin() + k);
    }
  cycles.edgeDistance.assign(static_cast<std::size_t>(cycles.pattern.edgeCount()) * cycles.target.edgeCount(), 0.0);
  out.push_back({"4-cycles in torus", cycles, MatchMode::Subgraph});
  // A house (a square with a roof, deletions forbidden) in a torus with two
  // diagonals: a few places fit among many that fail at the roof, so the
  // first dive learns where the pattern fails before the threads search.
  CostModel house = test::completeInTorus(5, 4, 4, HUGE_VAL, HUGE_VAL);
  house.pattern.edgeSource = {0, 1, 2, 3, 0, 1};
  house.pattern.edgeTarget = {1, 2, 3, 0, 4, 4};
  house.pattern.edgeCost.assign(6, HUGE_VAL);
  for (auto [a, b] : {std::pair{0, 5}, std::pair{10, 15}}) {
    house.target.edgeSource.push_back(a);
    house.target.edgeTarget.push_back(b);
    house.target.edgeCost.push_back(1e9);
  }
  house.edgeDistance.assign(6 * house.target.edgeCount(), 0.0);
  out.push_back({"house in torus", house, MatchMode::Subgraph});
  // Figures on a coarse grid tie often.
  std::mt19937 rng(77);
  test::RandomShape shape{6, 8, 9, 12, true, 0.05};
  for (int q = 0; q < 12; ++q)
    out.push_back({"random " + std::to_string(q), test::randomModel(rng, shape),
                   q % 2 ? MatchMode::GraphEdit : MatchMode::Subgraph});
  return out;
}

TEST(Threads, SameSolutionsWhateverTheirNumber) {
  int tiedRuns = 0;
  for (const Case &c : cases()) {
    const Problem problem = buildProblem(c.model, c.mode, false);
    for (CutKind cut : {CutKind::SameNodeMap, CutKind::UsedPairs, CutKind::UsedTargets})
      for (std::uint64_t after : {0, 40}) {
        SearchParams params;
        params.count = 4;
        params.cut = cut;
        params.parallelAfter = after;
        // (With the later threads, later solutions under cuts 2 and 3 also
        // go over to the search over the relaxation at once.)
        if (after > 0) params.relaxationAfter = 0;
        params.threads = 1;
        const std::string alone = blocks(problem, params);
        // The choice among equal costs must be at stake somewhere.
        std::size_t first = alone.find("cost "), second = alone.find("cost ", first + 1);
        if (second != std::string::npos &&
            alone.compare(first, alone.find('\n', first) - first, alone, second, alone.find('\n', second) - second) == 0)
          ++tiedRuns;
        for (int threads : {2, 8, 8, 2, 8}) {
          params.threads = threads;
          EXPECT_EQ(blocks(problem, params), alone)
              << c.name << ", cut " << static_cast<int>(cut) << ", after " << after << ", " << threads << " threads";
        }
      }
  }
  EXPECT_GT(tiedRuns, 20);
}

// A time limit on a long search spread over threads: the best matching
// found so far, not proven, or none.
TEST(Threads, TimeLimitReportsWhatIsHeld) {
  const CostModel model = test::completeInTorus(7, 5, 5, 3, 1);
  const Problem problem = buildProblem(model, MatchMode::Subgraph, false);
  for (int threads : {1, 8}) {
    SearchParams params;
    params.count = 2;
    params.threads = threads;
    params.parallelAfter = 100;
    params.deadline = Clock::now() + std::chrono::milliseconds(100);
    int calls = 0;
    SolveResult r = solve(problem, params, [&](const Solution &s) {
      ++calls;
      EXPECT_FALSE(s.optimal);
      EXPECT_TRUE(test::definitionCost(model, {}, s.matching).has_value());
      return true;
    });
    EXPECT_EQ(r.reason, StopReason::TimeLimit);
    EXPECT_EQ(r.found, calls);
    EXPECT_LE(calls, 1);
  }
}

}  // namespace
}  // namespace kestrel
