// Distances and creation costs: the worked figures and the order of the
// arithmetic (sum order, no fused multiply-add, weight before squaring).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "costs.h"
#include "harness.h"

namespace {

class Costs : public testing::Test {
 protected:
  void SetUp() override {
    resetConverter();
    graph1.nbNodeFeatures = 2;
    graph2.nbNodeFeatures = 2;
    pattern = Node{0, FeatureValues(patternValues.data(), 2)};
    target = Node{0, FeatureValues(targetValues.data(), 2)};
  }

  // Binds the two node positions of `system` to its first two node weights.
  static void bindNodeWeights(OptionalData *system, double w0, double w1, double scalar) {
    system->provided = 1;
    system->nodeWeights = {w0, w1};
    system->nodeFeatureWeightRefs = {&system->nodeWeights[0], &system->nodeWeights[1]};
    system->nodeScalar = scalar;
  }

  std::vector<double> patternValues{1, 2};
  std::vector<double> targetValues{4, 6};
  Node pattern, target;
};

TEST_F(Costs, WorkedFiguresWithoutWeights) {
  EXPECT_EQ(nodeDistances(&pattern, &target), 5.0);
  EXPECT_EQ(nodeCreationCost(&pattern, &graph1), 1e9);
}

TEST_F(Costs, WorkedFiguresWithWeights) {
  bindNodeWeights(distanceWeights, 2, 0.5, 1);
  EXPECT_EQ(nodeDistances(&pattern, &target), std::sqrt(40.0) + 1);
  EXPECT_EQ(nodeDistances(&target, &pattern), std::sqrt(40.0) + 1);
  bindNodeWeights(distanceWeights, -2, 0.5, 1);
  EXPECT_EQ(nodeDistances(&pattern, &target), std::sqrt(40.0) + 1);

  bindNodeWeights(creationWeights, 2, 0.5, 10);
  EXPECT_EQ(nodeCreationCost(&pattern, &graph1), 13.0);
  bindNodeWeights(creationWeights, -2, 0.5, 10);
  EXPECT_EQ(nodeCreationCost(&pattern, &graph1), 9.0);
}

TEST_F(Costs, NoPositionsLeaveTheScalar) {
  graph1.nbNodeFeatures = 0;
  distanceWeights->nodeScalar = 2.5;
  EXPECT_EQ(nodeDistances(&pattern, &target), 2.5);
  bindNodeWeights(distanceWeights, 3, 3, 0.75);
  graph1.nbNodeFeatures = 0;
  EXPECT_EQ(nodeDistances(&pattern, &target), 0.75);
  Graph featureless{};
  creationWeights->provided = 1;
  creationWeights->nodeScalar = 4;
  EXPECT_EQ(nodeCreationCost(&pattern, &featureless), 4.0);
}

TEST(CostArithmetic, SumsInAscendingPositionOrder) {
  std::vector<double> values{1, 1e16, -1e16};
  double one = 1;
  std::vector<double *> refs{&one, &one, &one};
  // 1 is absorbed by 1e16 before -1e16 cancels it; any other order keeps it.
  EXPECT_EQ(weightedSum(3, values.data(), refs.data()), 0.0);
}

TEST(CostArithmetic, RoundsEveryProductBeforeAddingIt) {
  const double small = std::ldexp(1.0, -30);
  std::vector<double> values{-(1 + 2 * small), 1 + small};
  double w0 = 1, w1 = 1 + small;
  std::vector<double *> refs{&w0, &w1};
  // (1 + 2^-30)^2 rounds to 1 + 2^-29; a fused multiply-add would leave 2^-60.
  EXPECT_EQ(weightedSum(2, values.data(), refs.data()), 0.0);
}

TEST(CostArithmetic, WeighsTheDifferenceBeforeSquaringIt) {
  std::vector<double> a{9.95688387155358}, b{0};
  double w = 4.755608724472235;
  std::vector<double *> refs{&w};
  // sqrt((a*w)^2); squaring difference and weight apart gives 47.3510438081171.
  EXPECT_EQ(weightedEuclidianDistance(1, a.data(), b.data(), refs.data()), 47.35104380811709);
  EXPECT_EQ(euclidianDistance(1, a.data(), b.data()), 9.95688387155358);
}

}  // namespace
