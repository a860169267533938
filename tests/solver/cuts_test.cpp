// Successive optima under each cut option on an instance worked out by hand.
//
// Pattern: nodes p0, p1 (creation cost 10 each), edge p0 -> p1 (10).
// Target: nodes t0, t1, t2, edges t0 -> t1 (e0) and t1 -> t2 (e1).
// D = [[1 2 3] [4 0 5]], F = [[0.5 1]].
// Undirected, every node map (p0, p1) with its best cost:
//   (0,1) 1.5   (2,1) 4   (1,0) 6.5   (1,2) 8   (0,2) 16   (2,0) 17
//   (-,1) 20   (0,-) 21   (1,-) 22   (2,-) 23   (-,0) 24   (-,2) 25   (-,-) 30
#include <gtest/gtest.h>

#include <cmath>

#include "problem.h"
#include "search.h"

namespace kestrel {
namespace {

CostModel handModel(double targetNodeCost = 1e9, double targetEdgeCost = 1e9) {
  CostModel m;
  m.pattern.nodeCost = {10, 10};
  m.pattern.edgeSource = {0};
  m.pattern.edgeTarget = {1};
  m.pattern.edgeCost = {10};
  m.target.nodeCost = {targetNodeCost, targetNodeCost, targetNodeCost};
  m.target.edgeSource = {0, 1};
  m.target.edgeTarget = {1, 2};
  m.target.edgeCost = {targetEdgeCost, targetEdgeCost};
  m.nodeDistance = {1, 2, 3, 4, 0, 5};
  m.edgeDistance = {0.5, 1};
  return m;
}

struct Expected {
  double cost;
  std::vector<int> nodes;
  std::vector<int> edges;
};

struct Case {
  const char *name;
  CutKind cut;
  bool directed;
  MatchMode mode;
  int count;
  std::vector<Expected> solutions;
  StopReason reason;
};

class HandWorkedCuts : public testing::TestWithParam<Case> {};

TEST_P(HandWorkedCuts, GiveTheSuccessiveOptima) {
  const Case &c = GetParam();
  CostModel m = c.mode == MatchMode::GraphEdit ? handModel(2, 3) : handModel();
  Problem p = buildProblem(m, c.mode, c.directed);
  SearchParams params;
  params.count = c.count;
  params.cut = c.cut;
  std::vector<Solution> got;
  SolveResult r = solve(p, params, [&](const Solution &s) {
    got.push_back(s);
    return true;
  });
  ASSERT_EQ(got.size(), c.solutions.size()) << c.name;
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].cost, c.solutions[k].cost, 1e-9) << c.name << " solution " << k + 1;
    EXPECT_EQ(got[k].matching.nodes, c.solutions[k].nodes) << c.name << " solution " << k + 1;
    EXPECT_EQ(got[k].matching.edges, c.solutions[k].edges) << c.name << " solution " << k + 1;
  }
  EXPECT_EQ(r.reason, c.reason) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandWorkedCuts,
    testing::Values(
        Case{"cut1", CutKind::SameNodeMap, false, MatchMode::Subgraph, 5,
             {{1.5, {0, 1}, {0}}, {4, {2, 1}, {1}}, {6.5, {1, 0}, {0}}, {8, {1, 2}, {1}}, {16, {0, 2}, {-1}}},
             StopReason::CountReached},
        // Each solution removes its pairs: (0,1) removes p0->t0, p1->t1; (1,0)
        // removes p0->t1, p1->t0; then p0 can only go to t2 or be deleted.
        Case{"cut2",
             CutKind::UsedPairs,
             false,
             MatchMode::Subgraph,
             8,
             {{1.5, {0, 1}, {0}}, {6.5, {1, 0}, {0}}, {23, {2, -1}, {-1}}, {25, {-1, 2}, {-1}}, {30, {-1, -1}, {-1}}},
             StopReason::Exhausted},
        // (0,1) takes t0 and t1 away; then only t2 is left.
        Case{"cut3",
             CutKind::UsedTargets,
             false,
             MatchMode::Subgraph,
             8,
             {{1.5, {0, 1}, {0}}, {23, {2, -1}, {-1}}, {30, {-1, -1}, {-1}}},
             StopReason::Exhausted},
        // Directed, the pattern edge needs a target edge in its own direction:
        // (2,1) and (1,0) lose their edge.
        Case{"cut1 directed", CutKind::SameNodeMap, true, MatchMode::Subgraph, 3,
             {{1.5, {0, 1}, {0}}, {8, {1, 2}, {1}}, {13, {2, 1}, {-1}}}, StopReason::CountReached},
        // Graph edit with target nodes costing 2 and target edges 3: what the
        // pattern leaves out of the target is paid for too.
        Case{"cut1 ged", CutKind::SameNodeMap, false, MatchMode::GraphEdit, 4,
             {{6.5, {0, 1}, {0}}, {9, {2, 1}, {1}}, {11.5, {1, 0}, {0}}, {13, {1, 2}, {1}}},
             StopReason::CountReached}),
    [](const testing::TestParamInfo<Case> &info) {
      std::string n = info.param.name;
      for (char &ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// A deleted pattern node leaves nothing for cuts 2 and 3 to remove, yet the
// same node map must not come back.
TEST(Cuts, AllDeletedMatchingIsNotRepeated) {
  CostModel m;
  m.pattern.nodeCost = {1};
  m.target.nodeCost = {1e9};
  m.nodeDistance = {HUGE_VAL};
  for (CutKind cut : {CutKind::SameNodeMap, CutKind::UsedPairs, CutKind::UsedTargets}) {
    Problem p = buildProblem(m, MatchMode::Subgraph, false);
    SearchParams params;
    params.count = 3;
    params.cut = cut;
    int calls = 0;
    SolveResult r = solve(p, params, [&](const Solution &s) {
      EXPECT_EQ(s.matching.nodes, std::vector<int>{-1});
      return ++calls, true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.reason, StopReason::Exhausted);
  }
}

// +inf forbids: a pattern node whose every placement and deletion is +inf
// leaves no matching at all.
TEST(Cuts, InfiniteEverywhereMeansNoMatching) {
  CostModel m;
  m.pattern.nodeCost = {HUGE_VAL};
  m.target.nodeCost = {0, 0};
  m.nodeDistance = {HUGE_VAL, HUGE_VAL};
  Problem p = buildProblem(m, MatchMode::Subgraph, false);
  SolveResult r = solve(p, SearchParams{}, [](const Solution &) { return true; });
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.reason, StopReason::Exhausted);
}

}  // namespace
}  // namespace kestrel
