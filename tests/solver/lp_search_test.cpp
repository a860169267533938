// The linear relaxation's bound and the search over it, against brute-force
// enumeration on small random instances.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "branch_and_bound.h"
#include "brute_force.h"
#include "cuts.h"
#include "lp_relaxation.h"
#include "lp_search.h"
#include "problem.h"

namespace kestrel {
namespace {

// The exact cost of a matching whose problem sum is at least `sum`: in
// graph-edit mode the problem leaves out the creation costs of the target.
test::ExactTotal costOfSum(const CostModel &m, bool graphEdit, double sum) {
  test::ExactTotal t;
  t.add(sum);
  if (graphEdit)
    for (const std::vector<double> *costs : {&m.target.nodeCost, &m.target.edgeCost})
      for (double c : *costs)
        if (std::isfinite(c)) t.add(c);
  return t;
}

struct Shape {
  const char *name;
  test::RandomShape shape;
  // Figures moved off the grid of multiples of 10^-6 (by up to 10^-3), so
  // that a bound that ties the best matching within the solver's tolerance
  // proves nothing, and the search goes down to whole node maps.
  bool offGrid = false;
};

const Shape kShapes[] = {
    {"small", {4, 5, 5, 6, true, 0.1}},
    {"dense", {5, 5, 6, 6, true, 0.1}},
    {"crowded", {5, 3, 6, 4, true, 0.1}},
    {"mixed", {4, 5, 5, 6, true, 0.1, true}},
    {"unit", {5, 5, 6, 6, true, 0.05, false, true}},
    {"expensive", {4, 5, 5, 6, false, 0.1}},
    {"larger", {6, 6, 8, 9, true, 0.05}},
    {"off grid", {5, 5, 6, 6, true, 0.05}, true},
    {"unit off grid", {5, 5, 6, 6, true, 0.05, false, true}, true},
};

CostModel randomModel(std::mt19937 &rng, const Shape &s) {
  CostModel m = test::randomModel(rng, s.shape);
  if (s.offGrid)
    for (std::vector<double> *figures : {&m.nodeDistance, &m.edgeDistance, &m.pattern.nodeCost, &m.pattern.edgeCost,
                                         &m.target.nodeCost, &m.target.edgeCost})
      for (double &v : *figures)
        if (std::isfinite(v)) v += std::uniform_real_distribution<double>(0, 1e-3)(rng);
  return m;
}

// However the simplex method's answer came out, its bound lies at or below
// the cheapest matching, and a relaxation with no point has no matching.
TEST(LpRelaxation, BoundNeverExceedsTheCheapestMatching) {
  std::mt19937 rng(77);
  int bounded = 0, empty = 0;
  for (const Shape &s : kShapes)
    for (int round = 0; round < 150; ++round) {
      const bool directed = round % 3 == 1, ged = round % 2 == 1;
      const CostModel model = randomModel(rng, s);
      const Problem problem = buildProblem(model, ged ? MatchMode::GraphEdit : MatchMode::Subgraph, directed);
      if (!LpSearch::applies(problem)) continue;
      const Cuts cuts(problem.n1, problem.n2, CutKind::SameNodeMap);
      LpRelaxation lp(problem, cuts, false, round % 2 == 0);
      const LpRelaxation::Outcome out = lp.solve();
      const std::optional<test::ExactTotal> best =
          test::bruteForceOptimum(model, {directed, ged}, CutKind::SameNodeMap, {});
      const std::string where = std::string(s.name) + " round " + std::to_string(round) + ":\n" + test::modelText(model);
      if (out == LpRelaxation::Outcome::Empty) {
        ++empty;
        EXPECT_FALSE(best.has_value()) << where;
      } else if (out == LpRelaxation::Outcome::Bounded && best) {
        ++bounded;
        EXPECT_FALSE(*best < costOfSum(model, ged, lp.bound()))
            << "bound " << lp.bound() << " above the optimum " << best->approx() << " in " << where;
      }
    }
  EXPECT_GT(bounded, 400);
  EXPECT_GT(empty, 10);
}

// The search over the relaxation alone, for the first solution (no cuts)
// and, after the enumeration's own solutions, under cuts 2 and 3: exactly
// the optimum, within the cap where there is one.
TEST(LpSearch, FindsTheOptimumUnderTheCuts) {
  std::mt19937 rng(78);
  int searched = 0;
  std::uint64_t deepest = 0;
  for (const Shape &s : kShapes)
    for (int round = 0; round < 80; ++round) {
      const bool directed = round % 3 == 1, ged = round % 2 == 1;
      const CutKind cut = round % 4 == 3 ? CutKind::UsedTargets : CutKind::UsedPairs;
      const CostModel model = randomModel(rng, s);
      const Problem problem = buildProblem(model, ged ? MatchMode::GraphEdit : MatchMode::Subgraph, directed);
      if (!LpSearch::applies(problem)) continue;
      const test::Rules rules{directed, ged};
      SearchParams params;
      params.cut = cut;
      if (round % 3 == 0) params.relaxationStarsUpTo = 0;  // (without star rows)
      if (round % 5 == 2) {
        const std::optional<test::ExactTotal> first = test::bruteForceOptimum(model, rules, cut, {});
        params.costCap = (first ? first->approx() : 0.0) + (round % 3) - 0.5;
      }
      BranchAndBound costing(problem, params);
      LpSearch search(problem, params, [&](const Matching &m) { return costing.keptOf(m); });
      Cuts cuts(problem.n1, problem.n2, cut);
      std::vector<std::vector<int>> earlier;
      for (int k = 1; k <= 3; ++k) {
        const std::string where = std::string(s.name) + " round " + std::to_string(round) + ", solution " +
                                  std::to_string(k) + ":\n" + test::modelText(model);
        const std::optional<test::ExactTotal> want = test::bruteForceOptimum(model, rules, cut, earlier, params.costCap);
        const LpSearch::Outcome out = search.run(cuts, k, {}, nullptr, 100000);
        ++searched;
        deepest = std::max(deepest, search.searchNodes());
        if (out == LpSearch::Outcome::Unfinished) break;  // the solver gave no usable answer
        ASSERT_EQ(out == LpSearch::Outcome::Optimal, want.has_value()) << where;
        if (!want) break;
        ASSERT_EQ(search.kept().size(), 1u) << where;
        const Matching &m = search.kept().front().matching;
        const std::optional<test::ExactTotal> own = test::definitionCost(model, rules, m);
        ASSERT_TRUE(own.has_value()) << where;
        EXPECT_TRUE(*own == *want) << "costs " << own->approx() << ", optimum " << want->approx() << " in " << where;
        EXPECT_TRUE(cuts.allowsMap(m.nodes)) << where;
        earlier.push_back(m.nodes);
        cuts.add(m.nodes);
      }
      if (testing::Test::HasFailure()) return;
    }
  EXPECT_GT(searched, 500);
  EXPECT_GT(deepest, 20u);  // some searches went well below the root
}

// A search that may not go beyond its budget, or whose deadline has passed,
// says so and keeps the best matching it was given.
TEST(LpSearch, GivesUpWithinItsBudgetAndDeadline) {
  std::mt19937 rng(79);
  test::RandomShape shape = kShapes[1].shape;
  shape.infProbability = 0;  // (everything may be deleted)
  const CostModel model = test::randomModel(rng, shape);
  const Problem problem = buildProblem(model, MatchMode::Subgraph, false);
  ASSERT_TRUE(LpSearch::applies(problem));
  SearchParams params;
  BranchAndBound costing(problem, params);
  auto keptOf = [&](const Matching &m) { return costing.keptOf(m); };
  const Cuts cuts(problem.n1, problem.n2, CutKind::UsedPairs);
  Matching everythingDeleted{std::vector<int>(problem.n1, -1), std::vector<int>(problem.e1, -1)};
  const std::vector<BranchAndBound::Kept> known{keptOf(everythingDeleted)};

  LpSearch budgeted(problem, params, keptOf);
  EXPECT_EQ(budgeted.run(cuts, 1, known, nullptr, 0), LpSearch::Outcome::Unfinished);
  EXPECT_EQ(budgeted.searchNodes(), 0u);

  params.deadline = Clock::now() - std::chrono::seconds(1);
  LpSearch late(problem, params, keptOf);
  EXPECT_EQ(late.run(cuts, 1, known, nullptr, 1000), LpSearch::Outcome::Feasible);
  ASSERT_EQ(late.kept().size(), 1u);
  EXPECT_EQ(late.kept().front().matching, everythingDeleted);
  EXPECT_EQ(late.run(cuts, 1, {}, nullptr, 1000), LpSearch::Outcome::TimedOutEmpty);
}

}  // namespace
}  // namespace kestrel
