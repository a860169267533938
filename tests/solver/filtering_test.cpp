// The pair filter: what it removes on small hand-made graphs, and the search
// with it against enumeration where many pattern elements may not be
// deleted (the only case where it removes anything).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "bounds.h"
#include "brute_force.h"
#include "filtering.h"
#include "problem.h"
#include "search.h"

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;

// Unlabelled graphs: every distance 0, pattern elements undeletable when
// `forced`, target creation costs 1.
CostModel structure(int n1, std::vector<std::pair<int, int>> pe, int n2, std::vector<std::pair<int, int>> te,
                    bool forced = true) {
  CostModel m;
  m.pattern.nodeCost.assign(n1, forced ? kInf : 1.0);
  for (auto [s, t] : pe) {
    m.pattern.edgeSource.push_back(s);
    m.pattern.edgeTarget.push_back(t);
    m.pattern.edgeCost.push_back(forced ? kInf : 1.0);
  }
  m.target.nodeCost.assign(n2, 1.0);
  for (auto [s, t] : te) {
    m.target.edgeSource.push_back(s);
    m.target.edgeTarget.push_back(t);
    m.target.edgeCost.push_back(1.0);
  }
  m.nodeDistance.assign(static_cast<std::size_t>(n1) * n2, 0.0);
  m.edgeDistance.assign(pe.size() * te.size(), 0.0);
  return m;
}

std::vector<char> filtered(const Problem &p) {
  std::vector<char> allowed(static_cast<std::size_t>(p.n1) * p.n2, 1);
  PairFilter filter(p);
  filter.filter(allowed);
  return allowed;
}

std::string row(const std::vector<char> &allowed, int i, int n2) {
  std::string s;
  for (int j = 0; j < n2; ++j) s += allowed[static_cast<std::size_t>(i) * n2 + j] ? '1' : '0';
  return s;
}

TEST(PairFilter, NeighboursNeedDistinctTargetsWithSupport) {
  // Pattern: a node with three neighbours. Target: a star 0 with leaves
  // 1, 2, 3, and a path 4 - 5 - 6 whose middle has two neighbours only.
  CostModel m = structure(4, {{0, 1}, {0, 2}, {0, 3}}, 7, {{0, 1}, {0, 2}, {0, 3}, {4, 5}, {5, 6}});
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  std::vector<char> a = filtered(p);
  EXPECT_EQ(row(a, 0, 7), "1000000");  // only the star's centre has three neighbours
  // The leaves need a target neighbour that can take the centre: the star's
  // leaves, and no longer 4, 5 or 6 once the centre cannot go to 5.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(row(a, i, 7), "0111000") << "leaf " << i;
}

TEST(PairFilter, DistancesAlongUndeletableEdgesBound) {
  // Pattern: a path 0 - 1 - 2 - 3 closed by 3 - 0 (a 4-cycle). Target: a
  // 4-cycle 0..3 and a path 4 - 5 - 6 - 7 - 8. On the path every node has a
  // pair of neighbours only in its middle, but the cycle cannot close there.
  CostModel m = structure(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 9,
                          {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 8}});
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  std::vector<char> a = filtered(p);
  // Node degrees alone allow 5, 6, 7; the iterated neighbour rule empties
  // the path from its ends inwards.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(row(a, i, 9), "111100000") << "node " << i;
}

// A cycle of undeletable edges maps onto a simple cycle of as many target
// nodes. Target in each case: a triangle 0 1 2 and a 4-cycle 3 4 5 6, where
// every node has two neighbours, so only cycle lengths tell them apart.
struct CycleCase {
  const char *name;
  std::vector<std::pair<int, int>> patternEdges;
  std::vector<int> deletableEdges;  // positions in patternEdges
  std::vector<std::string> rows;    // expected row of each pattern node
};

class CycleLengths : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleLengths, KeepOnlyTargetsOnCyclesOfTheSameLength) {
  const CycleCase &c = GetParam();
  int n1 = 0;
  for (auto [s, t] : c.patternEdges) n1 = std::max({n1, s + 1, t + 1});
  CostModel m = structure(n1, c.patternEdges, 7, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 6}, {6, 3}});
  for (int k : c.deletableEdges) m.pattern.edgeCost[k] = 1.0;
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  std::vector<char> a = filtered(p);
  for (int i = 0; i < n1; ++i) EXPECT_EQ(row(a, i, 7), c.rows[i]) << "pattern node " << i;
}

INSTANTIATE_TEST_SUITE_P(
    PairFilter, CycleLengths,
    testing::Values(CycleCase{"Triangle", {{0, 1}, {1, 2}, {2, 0}}, {}, {"1110000", "1110000", "1110000"}},
                    CycleCase{"Square", {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {}, {"0001111", "0001111", "0001111", "0001111"}},
                    // One deletable edge opens the triangle into a path: no cycle.
                    CycleCase{"TriangleWithDeletableEdge", {{0, 1}, {1, 2}, {2, 0}}, {2}, {"1111111", "1111111", "1111111"}}),
    [](const testing::TestParamInfo<CycleCase> &info) { return std::string(info.param.name); });

// Longer cycles: the target is a cycle of the pattern's length and a
// ladder of two rails of four nodes, which has cycles of 4, 6 and 8 nodes
// only (and every node two or three neighbours). A pattern cycle of odd
// length fits only on the lone cycle; one of 8 nodes also on the ladder.
struct LongCycleCase {
  int length;
  bool onLadder;
};

class LongCycles : public testing::TestWithParam<LongCycleCase> {};

TEST_P(LongCycles, KeepOnlyTargetsOnCyclesOfTheSameLength) {
  const int n = GetParam().length;
  std::vector<std::pair<int, int>> pe, te;
  for (int q = 0; q < n; ++q) pe.push_back({q, (q + 1) % n}), te.push_back({q, (q + 1) % n});
  for (int q = 0; q < 4; ++q) {
    const int top = n + q, bottom = n + 4 + q;
    te.push_back({top, bottom});
    if (q < 3) te.push_back({top, top + 1}), te.push_back({bottom, bottom + 1});
  }
  const int n2 = n + 8;
  Problem p = buildProblem(structure(n, pe, n2, te), MatchMode::Subgraph, false);
  std::vector<char> a = filtered(p);
  const std::string expected = std::string(n, '1') + std::string(8, GetParam().onLadder ? '1' : '0');
  for (int i = 0; i < n; ++i) EXPECT_EQ(row(a, i, n2), expected) << "pattern node " << i;
}

INSTANTIATE_TEST_SUITE_P(PairFilter, LongCycles,
                         testing::Values(LongCycleCase{5, false}, LongCycleCase{7, false}, LongCycleCase{8, true},
                                         LongCycleCase{9, false}),
                         [](const testing::TestParamInfo<LongCycleCase> &info) {
                           return "Length" + std::to_string(info.param.length);
                         });

TEST(PairFilter, ParallelEdgesAreNoCycle) {
  // Two parallel undeletable edges need two target edges between the
  // images, and no cycle: the target has none.
  CostModel m = structure(2, {{0, 1}, {0, 1}}, 4, {{0, 1}, {1, 0}, {2, 3}});
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  std::vector<char> a = filtered(p);
  EXPECT_EQ(row(a, 0, 4), "1100");
  EXPECT_EQ(row(a, 1, 4), "1100");
}

TEST(PairFilter, DeletableEdgesRemoveNothing) {
  CostModel m = structure(4, {{0, 1}, {0, 2}, {0, 3}}, 7, {{0, 1}, {0, 2}, {0, 3}, {4, 5}, {5, 6}}, false);
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  PairFilter filter(p);
  EXPECT_FALSE(filter.active());
  std::vector<char> a = filtered(p);
  for (char c : a) EXPECT_EQ(c, 1);
}

TEST(PairFilter, DirectedEdgesBothWaysNeedBothTargetEdges) {
  // Pattern 0 -> 1 and 1 -> 0; target 0 -> 1 only, and 2 <-> 3 both ways.
  CostModel m = structure(2, {{0, 1}, {1, 0}}, 4, {{0, 1}, {2, 3}, {3, 2}});
  Problem p = buildProblem(m, MatchMode::Subgraph, true);
  std::vector<char> a = filtered(p);
  EXPECT_EQ(row(a, 0, 4), "0011");
  EXPECT_EQ(row(a, 1, 4), "0011");
}

struct Config {
  bool directed;
  bool graphEdit;
  CutKind cut;
};

class FilteredExactness : public testing::TestWithParam<Config> {};

// Random instances whose pattern elements are mostly undeletable, so the
// filter removes pairs and cuts paths short: every solution must still cost
// the enumerated optimum under the cuts of the earlier ones, and the run
// must end exactly when nothing further exists.
TEST_P(FilteredExactness, EverySolutionIsOptimalUnderItsCuts) {
  const Config c = GetParam();
  std::mt19937 rng(77 + 5 * c.directed + 11 * c.graphEdit + static_cast<int>(c.cut));
  test::RandomShape shape{5, 7, 6, 11, true, 0.05};
  test::Rules rules{c.directed, c.graphEdit};
  for (int round = 0; round < 300; ++round) {
    CostModel model = test::randomModel(rng, shape);
    std::bernoulli_distribution forced(0.7);
    for (double &cost : model.pattern.edgeCost)
      if (forced(rng)) cost = kInf;
    for (double &cost : model.pattern.nodeCost)
      if (forced(rng)) cost = kInf;
    Problem problem = buildProblem(model, c.graphEdit ? MatchMode::GraphEdit : MatchMode::Subgraph, c.directed);
    SearchParams params;
    params.count = 3;
    params.cut = c.cut;
    std::vector<std::vector<int>> earlier;
    SolveResult result = solve(problem, params, [&](const Solution &sol) {
      std::optional<test::ExactTotal> want = test::bruteForceOptimum(model, rules, c.cut, earlier);
      std::optional<test::ExactTotal> own = test::definitionCost(model, rules, sol.matching);
      EXPECT_TRUE(want && own) << "solution " << sol.index << " where none exists, or not a matching";
      if (want && own) {
        EXPECT_TRUE(*own == *want) << "solution " << sol.index << " costs " << own->approx() << ", optimum "
                                   << want->approx();
      }
      earlier.push_back(sol.matching.nodes);
      return !testing::Test::HasFailure();
    });
    if (!testing::Test::HasFailure() && result.reason == StopReason::Exhausted) {
      EXPECT_FALSE(test::bruteForceOptimum(model, rules, c.cut, earlier).has_value())
          << "solver stopped after " << result.found << " solutions, but another exists";
    }
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round << ", instance:\n" << test::modelText(model);
      return;
    }
  }
}

std::vector<Config> configs() {
  std::vector<Config> out;
  for (bool directed : {false, true})
    for (bool ged : {false, true})
      for (CutKind cut : {CutKind::SameNodeMap, CutKind::UsedPairs, CutKind::UsedTargets})
        out.push_back({directed, ged, cut});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Undeletable, FilteredExactness, testing::ValuesIn(configs()),
                         [](const testing::TestParamInfo<Config> &info) {
                           return std::string(info.param.directed ? "Directed" : "Undirected") +
                                  (info.param.graphEdit ? "Ged" : "Subgraph") + "Cut" +
                                  std::to_string(static_cast<int>(info.param.cut));
                         });

}  // namespace
}  // namespace kestrel
