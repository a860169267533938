#include <gtest/gtest.h>

#include "cost_model.h"
#include "model_texts.h"
#include "solution_check.h"

namespace kestrel {
namespace {

struct BadSolution {
  const char *what;
  Matching m;
  double claimed;
  CheckRules rules;
  std::vector<std::vector<int>> earlier;
  const char *message;
};

class SolutionCheck : public testing::TestWithParam<BadSolution> {};

TEST_P(SolutionCheck, RejectsFaultySolutions) {
  const BadSolution &c = GetParam();
  CostModel model = parseCostModel(test::kSmallModel);
  try {
    checkSolution(model, c.rules, c.earlier, c.m, c.claimed);
    FAIL() << c.what << ": accepted";
  } catch (const CheckError &e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
  }
}

// In the small model the matching nodes (0, 2), edges (0, -) costs 1e9.
INSTANTIATE_TEST_SUITE_P(
    Table, SolutionCheck,
    testing::Values(
        BadSolution{"wrong cost", {{0, 2}, {0, -1}}, 1e9 + 10, {}, {}, "claimed"},
        BadSolution{"not injective", {{2, 2}, {-1, -1}}, 2e9 + 5, {}, {}, "two pattern nodes"},
        BadSolution{"edge does not join", {{0, 1}, {0, -1}}, 1e9 + 7.211103, {}, {}, "does not join"},
        BadSolution{"edge reversed in directed mode",
                    {{2, 0}, {0, -1}},
                    1e9 + 11,
                    {MatchMode::Subgraph, true, CutKind::SameNodeMap, {}},
                    {},
                    "does not join"},
        BadSolution{"edge used twice", {{0, 2}, {0, 0}}, 1, {}, {}, "two pattern edges"},
        BadSolution{"out of range", {{0, 3}, {-1, -1}}, 0, {}, {}, "outside"},
        BadSolution{"repeated map", {{0, 2}, {0, -1}}, 1e9, {}, {{0, 2}}, "repeats"},
        BadSolution{"cut 2 pair", {{0, 1}, {-1, -1}}, 2e9 + 7.211103,
                    {MatchMode::Subgraph, false, CutKind::UsedPairs, {}}, {{0, 2}}, "as solution 1 did"},
        BadSolution{"cut 3 target", {{1, 2}, {1, -1}}, 1e9 + 2.736068,
                    {MatchMode::Subgraph, false, CutKind::UsedTargets, {}}, {{0, 2}}, "uses target node 2"},
        BadSolution{"above the cost cap", {{0, 2}, {0, -1}}, 1e9,
                    {MatchMode::Subgraph, false, CutKind::SameNodeMap, 1e9 - 10}, {}, "above the cost cap"}));

TEST(SolutionCheck, AcceptsAndRecomputesInBothModes) {
  CostModel model = parseCostModel(test::kSmallModel);
  Matching m{{0, 2}, {0, -1}};
  EXPECT_DOUBLE_EQ(checkSolution(model, {}, {}, m, 1e9), 1e9);
  // Graph edit adds target node 1 and target edge 1.
  CheckRules ged{MatchMode::GraphEdit, false, CutKind::SameNodeMap, {}};
  EXPECT_DOUBLE_EQ(checkSolution(model, ged, {{1, 0}}, m, 3e9), 3e9);
}

// Graph edit mode with the default creation cost 1e9: the search sums the
// target creation costs and substitutions less their image's creation cost,
// which rounds at the scale of 1e9, not of the result.
TEST(SolutionCheck, GraphEditToleratesTheRoundingOfTheRewrittenSum) {
  CostModel model = parseCostModel(
      "Graph {\nnbVertices = 1\ncreationCost {\n\t1000000000.000000\n}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n"
      "Graph {\nnbVertices = 1\ncreationCost {\n\t1000000000.000000\n}\nnbEdges = 0 {\n}\ncreationCost {\n}\n}\n"
      "VerticesDistances {\n\t7.324555\n}\nEdgesDistances {\n}\n");
  volatile double constant = 1e9;
  const double searched = constant + (7.324555 - constant);
  ASSERT_NE(searched, 7.324555);
  CheckRules ged{MatchMode::GraphEdit, false, CutKind::SameNodeMap, {}};
  EXPECT_EQ(checkSolution(model, ged, {}, Matching{{0}, {}}, searched), 7.324555);
  // A claim off by more than the tolerance at that scale (about 2) is still refused.
  EXPECT_THROW(checkSolution(model, ged, {}, Matching{{0}, {}}, 7.324555 + 5), CheckError);
}

}  // namespace
}  // namespace kestrel
