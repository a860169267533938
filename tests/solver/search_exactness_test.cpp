// The search against brute-force enumeration on many small random instances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>

#include "brute_force.h"
#include "problem.h"
#include "search.h"

namespace kestrel {
namespace {

// Instance sizes. Small: both graphs of a few nodes (the assignment bound
// lists every free target for every node and offers its complete matching).
// Wide: a pattern of at most 3 nodes in targets of up to 16, so that rows
// list only some targets and a private column stands for the rest. Dense:
// 5 and 5 nodes with up to 6 edges each, so that several edges of a node
// compete for the same target edges. (Few enough parallel edges that every
// group is settled by trying every choice.) Sparse: a pattern of up to 5
// nodes and 7 edges (short cycles) in targets of 8 nodes and up to 10 edges,
// so that a cycle often has no target cycle to go to and a node next to a
// placed one has few targets next to its image.
enum class Size { Small, Wide, Dense, Sparse };

struct Config {
  bool directed;
  bool graphEdit;
  bool cheapDeletions;
  CutKind cut;
  bool mixedMagnitudes = false;
  // Many elements that may not be deleted and many forbidden pairs, searched
  // with restarts after every few search nodes.
  bool forced = false;
  // Threads of a search that goes over to them early (0: as the program
  // runs it, where searches this small stay on one thread).
  int threads = 0;
  Size size = Size::Small;
  bool unitLike = false;  // costs as in graph-edit pairs of molecules
  bool pure = false;      // nothing of the pattern may be deleted, distances 0
  // No figure below 0 in any round (where nodes share their excess with
  // their edges), not only in every fifth.
  bool nonNegative = false;
};

std::string name(const testing::TestParamInfo<Config> &info) {
  const Config &c = info.param;
  static const char *const kSizes[] = {"", "Wide", "Dense", "Sparse"};
  return std::string(c.directed ? "Directed" : "Undirected") + (c.graphEdit ? "Ged" : "Subgraph") +
         (c.pure ? "Pure"
          : c.unitLike ? "Unit"
          : c.forced ? "Forced"
          : c.mixedMagnitudes ? "Mixed"
          : c.cheapDeletions ? "Cheap"
                             : "Expensive") +
         kSizes[static_cast<int>(c.size)] + "Cut" + std::to_string(static_cast<int>(c.cut)) +
         (c.threads ? "Threads" + std::to_string(c.threads) : "") + (c.nonNegative ? "NonNegative" : "");
}

bool close(double a, double b) { return std::fabs(a - b) <= 1e-6 + 1e-12 * std::fabs(b); }

// The reported cost is the exact cost rounded once; allow a few units in
// the last place for the reference's own rounding.
bool sameFigure(double reported, double exact) {
  return std::fabs(reported - exact) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(exact);
}

class Exactness : public testing::TestWithParam<Config> {};

// Solution k must cost what the enumeration finds under the cuts of the
// solver's own solutions 1..k-1 (ties may make solvers pick different
// solutions, so the reference follows the solver's picks), and the run must
// stop exactly when the enumeration finds nothing more. Every third round
// caps the cost near the optimum (below it, at it, or above).
TEST_P(Exactness, EverySolutionIsOptimalUnderItsCuts) {
  const Config c = GetParam();
  std::mt19937 rng(1234 + 17 * c.directed + 31 * c.graphEdit + 7 * c.cheapDeletions + static_cast<int>(c.cut) +
                   101 * static_cast<int>(c.size) + 1009 * c.unitLike + 4001 * c.nonNegative);
  // Every other instance has a pattern larger than its target, so that
  // most pattern nodes must be deleted.
  test::RandomShape shape, crowded{5, 3, 6, 4, true, 0.1};
  if (c.size == Size::Wide) shape = crowded = {3, 16, 4, 12, true, 0.1};
  if (c.size == Size::Dense) shape = crowded = {5, 5, 6, 6, true, 0.1};
  if (c.size == Size::Sparse) shape = crowded = {5, 8, 7, 10, true, 0.05};
  shape.cheapDeletions = crowded.cheapDeletions = c.cheapDeletions;
  shape.mixedMagnitudes = crowded.mixedMagnitudes = c.mixedMagnitudes;
  shape.unitLike = crowded.unitLike = c.unitLike;
  if (c.forced) shape.infProbability = crowded.infProbability = 0.5;
  test::Rules rules{c.directed, c.graphEdit};
  const int rounds = c.pure ? 12 : c.size == Size::Sparse ? 60 : c.unitLike ? 150 : c.threads == 0 ? 400 : c.threads == 2 ? 80 : 50;
  for (int round = 0; round < rounds; ++round) {
    CostModel model = c.pure ? test::pieceOfTarget(rng, 5, 6, 10) : test::randomModel(rng, round % 2 ? crowded : shape);
    // Now and then no figure below 0, where the search may stop summing
    // rises early.
    if (c.nonNegative || round % 5 == 4)
      for (std::vector<double> *figures : {&model.nodeDistance, &model.edgeDistance, &model.pattern.nodeCost,
                                           &model.pattern.edgeCost, &model.target.nodeCost, &model.target.edgeCost})
        for (double &v : *figures) v = std::fabs(v);
    Problem problem = buildProblem(model, c.graphEdit ? MatchMode::GraphEdit : MatchMode::Subgraph, c.directed);
    SearchParams params;
    // Now and then more solutions than one search under cuts 2 and 3 keeps:
    // later searches then start from what earlier ones proved and kept.
    params.count = c.pure ? 3 : round % 4 == 3 ? 9 : 4;
    params.cut = c.cut;
    if (c.forced) params.restartUnit = 1;
    // Now and then the searches of the pattern's pieces (cuts 2 and 3) give
    // up at once, and their pieces count only what those searches proved.
    if (round % 5 == 1) params.pieceSearchNodes = round % 3;
    // Now and then a search split by deletions gives up after a few search
    // nodes, and the whole search takes over.
    if (round % 7 == 2) params.splitSearchNodes = round % 4 * 5;
    // Now and then the first search goes to the split at once, or after a
    // try of the whole search of a search node or two.
    if (round % 3 == 1) params.firstTryNodes = round % 4 == 1 ? 0 : round % 2 + 1;
    // Now and then later solutions under cuts 2 and 3 go over to the search
    // over the linear relaxation at once or after a few search nodes, and
    // that search now and then gives up after a few of its own.
    // (Rounds 2 and 3 of every five, so that capped rounds go there too.)
    if (round % 5 == 2 || round % 5 == 3) params.relaxationAfter = round % 2 ? 0 : 4;
    if (round % 10 == 3) params.relaxationSearchNodes = round % 4;
    if (round % 10 == 8) params.relaxationStarsUpTo = 0;  // (a relaxation without star rows)
    if (c.threads) {
      // Over to the threads at once, or after a few search nodes (with the
      // incumbents found by then).
      static constexpr std::uint64_t kAfter[] = {0, 5, 60};
      params.threads = c.threads;
      params.parallelAfter = kAfter[round % 3];
    }
    if (round % 3 == 2) {
      std::optional<test::ExactTotal> best = test::bruteForceOptimum(model, rules, c.cut, {});
      static constexpr double kOffsets[] = {-1, 0, 0.5, 2, 6};
      params.costCap = (best ? best->approx() : 0.0) + kOffsets[round % 5];
    }
    std::vector<std::vector<int>> earlier;
    SolveResult result = solve(problem, params, [&](const Solution &sol) {
      std::optional<test::ExactTotal> want = test::bruteForceOptimum(model, rules, c.cut, earlier, params.costCap);
      EXPECT_TRUE(want.has_value()) << "solver found solution " << sol.index << " where none exists";
      EXPECT_TRUE(sol.optimal);
      std::optional<test::ExactTotal> own = test::definitionCost(model, rules, sol.matching);
      EXPECT_TRUE(own.has_value()) << "solution " << sol.index << " is not a matching";
      if (want && own) {
        // Exactly the optimum, whatever the sizes of the figures.
        EXPECT_TRUE(*own == *want) << "solution " << sol.index << " costs " << own->approx() << ", optimum "
                                   << want->approx() << " (difference " << own->approx() - want->approx() << ")";
        EXPECT_TRUE(sameFigure(sol.cost, own->approx())) << "claimed " << sol.cost << ", actual " << own->approx();
      }
      earlier.push_back(sol.matching.nodes);
      return !testing::Test::HasFailure();
    });
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << (params.costCap ? ", capped" : "") << ", instance:\n"
                    << test::modelText(model);
      return;
    }
    if (result.reason == StopReason::Exhausted) {
      EXPECT_FALSE(test::bruteForceOptimum(model, rules, c.cut, earlier, params.costCap).has_value())
          << "solver stopped after " << result.found << " solutions, but another exists";
    } else {
      EXPECT_EQ(result.reason, StopReason::CountReached);
      EXPECT_EQ(result.found, params.count);
    }
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", instance:\n" << test::modelText(model);
      return;
    }
  }
}

std::vector<Config> allConfigs() {
  std::vector<Config> out;
  for (bool directed : {false, true})
    for (bool ged : {false, true})
      for (bool cheap : {true, false})
        for (CutKind cut : {CutKind::SameNodeMap, CutKind::UsedPairs, CutKind::UsedTargets})
          out.push_back({directed, ged, cheap, cut});
  for (bool ged : {false, true})
    for (CutKind cut : {CutKind::SameNodeMap, CutKind::UsedPairs, CutKind::UsedTargets})
      out.push_back({false, ged, true, cut, true});
  const std::size_t alone = out.size();
  for (int threads : {1, 2, 8})
    for (std::size_t q = 0; q < alone; ++q) {
      Config c = out[q];
      c.threads = threads;
      out.push_back(c);
    }
  for (bool directed : {false, true})
    for (CutKind cut : {CutKind::SameNodeMap, CutKind::UsedPairs, CutKind::UsedTargets})
      out.push_back({directed, false, true, cut, false, true});
  out.push_back({false, true, true, CutKind::SameNodeMap, false, true});
  out.push_back({false, false, true, CutKind::SameNodeMap, false, true, 2});
  for (bool ged : {false, true})
    for (bool mixed : {false, true}) {
      out.push_back({false, ged, true, CutKind::SameNodeMap, mixed, false, 0, Size::Wide});
      out.push_back({ged, ged, true, CutKind::UsedPairs, mixed, false, 0, Size::Dense});
    }
  for (bool ged : {false, true})
    for (Size size : {Size::Small, Size::Dense}) {
      out.push_back({false, ged, true, CutKind::SameNodeMap, false, false, 0, size, true});
      out.push_back({false, ged, true, CutKind::UsedPairs, false, false, 0, size, true});
    }
  for (bool directed : {false, true})
    for (bool cheap : {true, false})
      out.push_back({directed, false, cheap, CutKind::SameNodeMap, false, false, 0, Size::Sparse});
  out.push_back({false, true, false, CutKind::UsedTargets, false, false, 0, Size::Sparse});
  // No figure below 0: exact sums with shares of 1 / 2^k, sums that round
  // (mixed sizes) with shares of 1 / groups.
  for (auto [directed, ged, mixed, cut, size] :
       {std::tuple{false, false, false, CutKind::SameNodeMap, Size::Small},
        std::tuple{true, false, false, CutKind::SameNodeMap, Size::Small},
        std::tuple{false, false, true, CutKind::SameNodeMap, Size::Small},
        std::tuple{false, false, false, CutKind::UsedPairs, Size::Dense},
        std::tuple{false, false, true, CutKind::UsedTargets, Size::Sparse},
        std::tuple{false, true, false, CutKind::SameNodeMap, Size::Small}}) {
    Config c{directed, ged, true, cut, mixed, false, 0, size};
    c.nonNegative = true;
    out.push_back(c);
  }
  // Pure structure in sparse targets: until a matching is found the search
  // prunes a placement around which a cycle of undeletable edges no longer
  // closes.
  for (auto [directed, cut] : {std::pair{false, CutKind::SameNodeMap}, std::pair{false, CutKind::UsedTargets},
                               std::pair{true, CutKind::SameNodeMap}}) {
    Config c{directed, false, true, cut, false, false, 0, Size::Sparse};
    c.pure = true;
    out.push_back(c);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Random, Exactness, testing::ValuesIn(allConfigs()), name);

// A search split by deletions (K5 in a torus: every matching deletes
// edges, and the parts of a split multiply) that gives up at various
// points, after a try of the whole search or without: the first solution is
// still the optimum, and every solution costs what its matching costs, no
// less than the one before.
TEST(Exactness, SplitSearchGivingUpKeepsTheOptimum) {
  const CostModel model = test::completeInTorus(5, 2, 3, 2, 1);
  const test::Rules rules{false, true};
  const Problem problem = buildProblem(model, MatchMode::GraphEdit, false);
  const std::optional<test::ExactTotal> optimum = test::bruteForceOptimum(model, rules, CutKind::SameNodeMap, {});
  ASSERT_TRUE(optimum.has_value());
  for (CutKind cut : {CutKind::UsedPairs, CutKind::UsedTargets})
    for (std::uint64_t budget : {0, 400, 2500}) {
      SearchParams params;
      params.count = 4;
      params.cut = cut;
      params.threads = 1;
      params.splitSearchNodes = budget;
      double last = -HUGE_VAL;
      SolveResult result = solve(problem, params, [&](const Solution &sol) {
        const std::string where =
            "cut " + std::to_string(static_cast<int>(cut)) + ", budget " + std::to_string(budget);
        std::optional<test::ExactTotal> own = test::definitionCost(model, rules, sol.matching);
        EXPECT_TRUE(sol.optimal) << where;
        EXPECT_TRUE(own && sameFigure(sol.cost, own->approx())) << where << ", solution " << sol.index;
        if (sol.index == 1) {
          EXPECT_TRUE(own && *own == *optimum) << where;
        }
        EXPECT_GE(sol.cost, last) << where << ", solution " << sol.index;
        last = sol.cost;
        return true;
      });
      // (Under cut 3 the six targets run out after a few.)
      EXPECT_GE(result.found, 3) << "cut " << static_cast<int>(cut) << ", budget " << budget;
      EXPECT_NE(result.reason, StopReason::TimeLimit);
    }
}

// Node 0 is cheapest on target 1 and shares its excess on target 2 with its
// edges, so its neighbours' cheapest options are charged part of it; placed
// on target 2 (the optimum, within the cap), node 0 pays all of it, and the
// cheapest option of a neighbour falls by the share it was charged. A placement's
// neighbour check that stopped at the first neighbour whose rise cleared
// the limit (right where no cost is below 0, but not with such shares) took
// the optimum for one above the cap and said that no matching was within it.
TEST(Exactness, PlacementCheckCountsTheFallOfSharedExcess) {
  CostModel m;
  m.pattern.nodeCost = {HUGE_VAL, 0, HUGE_VAL, HUGE_VAL};
  m.pattern.edgeSource = {0, 0, 3, 0};
  m.pattern.edgeTarget = {2, 1, 2, 1};
  m.pattern.edgeCost = {1e12, 1, 1, 1};
  m.target.nodeCost = {0, 0, 0};
  m.target.edgeSource = {0, 2, 1, 1};
  m.target.edgeTarget = {2, 0, 2, 2};
  m.target.edgeCost = {0, 0, 0, 0};
  const double inf = HUGE_VAL;
  m.nodeDistance = {inf, 0, 3.5e9, 1e9, inf, 1e9, inf, 1, inf, 0, inf, 0};
  m.edgeDistance = {inf, inf, 0, inf, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  const test::Rules rules{};
  const Problem problem = buildProblem(m, MatchMode::Subgraph, false);
  const std::optional<test::ExactTotal> best = test::bruteForceOptimum(m, rules, CutKind::SameNodeMap, {});
  ASSERT_TRUE(best && best->approx() < 4e9);
  for (double cap : {4e9, 1e12}) {
    SearchParams params;
    params.costCap = cap;
    int found = 0;
    solve(problem, params, [&](const Solution &sol) {
      ++found;
      const std::optional<test::ExactTotal> own = test::definitionCost(m, rules, sol.matching);
      EXPECT_TRUE(own && *own == *best) << "cap " << cap;
      return true;
    });
    EXPECT_EQ(found, 1) << "cap " << cap;
  }
}

// Deletions whose extra cost is lost in the rounding of sums of -5e299: the
// search split by deletions can never raise its limits there, and must not
// conclude from bands that did not move that nothing within the cap is left
// (it said so after one solution, with a second one within the cap).
TEST(Exactness, SplitWhoseStepsAreLostInRoundingLeavesNothingOut) {
  CostModel m;
  m.pattern.nodeCost = {0.5};
  m.pattern.edgeSource = {0};
  m.pattern.edgeTarget = {0};
  m.pattern.edgeCost = {-5e299};  // a loop that no target loop can take
  m.target.nodeCost = {3.75e9, -2.5e11};
  m.nodeDistance = {0, HUGE_VAL};
  const test::Rules rules{false, true};
  const Problem problem = buildProblem(m, MatchMode::GraphEdit, false);
  for (CutKind cut : {CutKind::UsedPairs, CutKind::UsedTargets}) {
    SearchParams params;
    params.count = 4;
    params.cut = cut;
    params.costCap = -5e299;  // above both matchings, by far less than the rounding of their costs
    std::vector<std::vector<int>> earlier;
    const SolveResult result = solve(problem, params, [&](const Solution &sol) {
      const std::optional<test::ExactTotal> want = test::bruteForceOptimum(m, rules, cut, earlier, params.costCap);
      const std::optional<test::ExactTotal> own = test::definitionCost(m, rules, sol.matching);
      EXPECT_TRUE(want && own && *own == *want) << "cut " << static_cast<int>(cut) << ", solution " << sol.index;
      earlier.push_back(sol.matching.nodes);
      return true;
    });
    EXPECT_EQ(result.found, 2) << "cut " << static_cast<int>(cut);
    EXPECT_FALSE(test::bruteForceOptimum(m, rules, cut, earlier, params.costCap).has_value());
  }
}

// The solutions of one search with the default parameters on the calling
// thread (its search node counts are then the same every run).
std::vector<Solution> solveOnOneThread(const Problem &problem) {
  SearchParams params;
  params.threads = 1;
  std::vector<Solution> got;
  solve(problem, params, [&](const Solution &sol) {
    got.push_back(sol);
    return true;
  });
  return got;
}

// Isolated pattern nodes that all cost alike, against fewer targets: every
// matching that places as many nodes as there are targets and deletes the
// rest ties. Where every sum is exact, the assignment's bound at the root
// equals the first matching found and ends the search; its allowance for
// rounding and the slack of the cost grid took the bound just below that,
// and the search went through every tie (12 nodes against 5 targets: 229,000
// search nodes; 50 against 5 did not end).
TEST(Exactness, TiesOfExactSumsEndAtTheBound) {
  for (double creation : {1.0, 1.5, 1e9}) {
    CostModel m;
    m.pattern.nodeCost.assign(12, creation);
    m.target.nodeCost.assign(5, creation);
    m.nodeDistance.assign(12 * 5, 0.0);
    for (MatchMode mode : {MatchMode::Subgraph, MatchMode::GraphEdit}) {
      const Problem problem = buildProblem(m, mode, false);
      const std::vector<Solution> got = solveOnOneThread(problem);
      ASSERT_EQ(got.size(), 1u) << creation;
      EXPECT_TRUE(got[0].optimal);
      EXPECT_EQ(got[0].cost, 7 * creation) << creation;  // (in both modes every target is covered)
      EXPECT_LT(got[0].nodes, 100u) << creation << " mode " << static_cast<int>(mode);
    }
  }
}

// A complete graph of 5 nodes in one of 9, every distance 0, creation costs
// that are no binary fractions: each of the 15,120 embeddings costs exactly
// 0. A sum of zeros is exact whatever the figures, so the first embedding
// ends the search; an allowance for figures near the bottom of the double
// range kept every other embedding in reach, and all were searched.
TEST(Exactness, MatchingsThatCostNothingTieExactly) {
  auto complete = [](int n, double creation) {
    GraphCosts g;
    g.nodeCost.assign(n, creation);
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        g.edgeSource.push_back(a);
        g.edgeTarget.push_back(b);
        g.edgeCost.push_back(creation);
      }
    return g;
  };
  CostModel m;
  m.pattern = complete(5, 0.3);
  m.target = complete(9, 0.3);
  m.nodeDistance.assign(5 * 9, 0.0);
  m.edgeDistance.assign(10 * 36, 0.0);
  const Problem problem = buildProblem(m, MatchMode::Subgraph, false);
  const std::vector<Solution> got = solveOnOneThread(problem);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].optimal);
  EXPECT_EQ(got[0].cost, 0);
  EXPECT_LT(got[0].nodes, 100u);
}

// Larger instances than the enumeration can take: the first solution of a
// search with a tight deadline-free run must match a second, independent
// ordering of the same instance (pattern nodes listed in reverse).
TEST(Exactness, OptimumDoesNotDependOnNodeOrder) {
  std::mt19937 rng(99);
  test::RandomShape shape{7, 9, 10, 14, true, 0.05};
  for (int round = 0; round < 60; ++round) {
    CostModel m = test::randomModel(rng, shape);
    CostModel r = m;
    const int n1 = m.pattern.nodeCount(), n2 = m.target.nodeCount();
    for (int k = 0; k < m.pattern.edgeCount(); ++k) {
      r.pattern.edgeSource[k] = n1 - 1 - m.pattern.edgeSource[k];
      r.pattern.edgeTarget[k] = n1 - 1 - m.pattern.edgeTarget[k];
    }
    for (int i = 0; i < n1; ++i) {
      r.pattern.nodeCost[i] = m.pattern.nodeCost[n1 - 1 - i];
      for (int j = 0; j < n2; ++j) r.nodeDistance[i * n2 + j] = m.nodeDistance[(n1 - 1 - i) * n2 + j];
    }
    double costs[2];
    int found[2];
    const CostModel *models[2] = {&m, &r};
    for (int v = 0; v < 2; ++v) {
      Problem p = buildProblem(*models[v], MatchMode::Subgraph, false);
      found[v] = solve(p, SearchParams{}, [&](const Solution &s) {
                   costs[v] = s.cost;
                   return true;
                 }).found;
    }
    ASSERT_EQ(found[0], found[1]) << "round " << round;
    if (found[0]) {
      EXPECT_TRUE(close(costs[0], costs[1])) << "round " << round << ": " << costs[0] << " vs " << costs[1];
    }
  }
}

TEST(TimeLimit, DeadlineInThePastReportsNothing) {
  std::mt19937 rng(5);
  CostModel m = test::randomModel(rng, {});
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  SearchParams params;
  params.deadline = Clock::now() - std::chrono::seconds(1);
  int calls = 0;
  SolveResult r = solve(p, params, [&](const Solution &) { return ++calls, true; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.reason, StopReason::TimeLimit);
}

}  // namespace
}  // namespace kestrel
