// Distances and creation costs as the model writer computes them: the worked
// figures and the order of the arithmetic (sum order, no fused multiply-add,
// weight before squaring).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "graph_reader.h"
#include "harness.h"

namespace {

// The conversion of the given texts (weights texts empty: no file).
Conversion convert(const std::string &pattern,
                   const std::string &target,
                   const std::string &distance = "",
                   const std::string &creation = "") {
  ConversionFiles files;
  files.pattern = {fileWith(pattern), "pattern"};
  files.target = {fileWith(target), "target"};
  if (!distance.empty()) files.distanceWeights = {fileWith(distance), "distance"};
  if (!creation.empty()) files.creationWeights = {fileWith(creation), "creation"};
  GraphReader reader(nullptr);
  Conversion conversion = reader.readConversion(files);
  for (const InputFile *input : {&files.pattern, &files.target, &files.distanceWeights, &files.creationWeights})
    if (input->file != nullptr) std::fclose(input->file);
  return conversion;
}

std::string nodeGraph(const std::string &features) { return "graph [ directed 1 node [ id 0 " + features + " ] ]"; }

std::string nodeWeights(const std::string &entries) {
  return "nodes_features_weights " + entries + " edges_features_weights";
}

// 17 significant digits in the REAL form: the value read back exactly.
std::string exact(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17e", v);
  return text;
}

TEST(Costs, WorkedFiguresWithoutWeights) {
  Conversion c = convert(nodeGraph("a 1 b 2"), nodeGraph("a 4 b 6"));
  CostFigures figures(c);
  EXPECT_EQ(figures.nodeDistance(c.graph1.nodes[0], c.graph2.nodes[0]), 5.0);
  EXPECT_EQ(figures.nodeCreationCost(c.graph1, c.graph1.nodes[0]), 1e9);
}

TEST(Costs, WorkedFiguresWithWeights) {
  for (const char *first : {"2", "-2"}) {
    const std::string weights = nodeWeights(std::string("a ") + first + " b 0.5 scalar 1");
    Conversion c = convert(nodeGraph("a 1 b 2"),
                           nodeGraph("a 4 b 6"),
                           weights,
                           nodeWeights(std::string("a ") + first + " b 0.5 scalar 10"));
    CostFigures figures(c);
    EXPECT_EQ(figures.nodeDistance(c.graph1.nodes[0], c.graph2.nodes[0]), std::sqrt(40.0) + 1) << first;
    EXPECT_EQ(figures.nodeDistance(c.graph2.nodes[0], c.graph1.nodes[0]), std::sqrt(40.0) + 1) << first;
    EXPECT_EQ(figures.nodeCreationCost(c.graph1, c.graph1.nodes[0]), first[0] == '-' ? 9.0 : 13.0);
  }
}

TEST(Costs, NoPositionsLeaveTheScalar) {
  Conversion c = convert(nodeGraph(""), nodeGraph(""), nodeWeights("scalar 2.5"), nodeWeights("a 3 scalar 4"));
  CostFigures figures(c);
  EXPECT_EQ(figures.nodeDistance(c.graph1.nodes[0], c.graph2.nodes[0]), 2.5);
  EXPECT_EQ(figures.nodeCreationCost(c.graph2, c.graph2.nodes[0]), 4.0);
}

TEST(CostArithmetic, SumsInAscendingPositionOrder) {
  Conversion c =
      convert(nodeGraph("a 1 b 1.0e16 c -1.0e16"), nodeGraph("a 0 b 0 c 0"), "", nodeWeights("a 1 b 1 c 1 scalar 0"));
  // 1 is absorbed by 1e16 before -1e16 cancels it; any other order keeps it.
  EXPECT_EQ(CostFigures(c).nodeCreationCost(c.graph1, c.graph1.nodes[0]), 0.0);
}

TEST(CostArithmetic, RoundsEveryProductBeforeAddingIt) {
  const double small = std::ldexp(1.0, -30);
  Conversion c = convert(nodeGraph("a " + exact(-(1 + 2 * small)) + " b " + exact(1 + small)),
                         nodeGraph("a 0 b 0"),
                         "",
                         nodeWeights("a 1 b " + exact(1 + small) + " scalar 0"));
  // (1 + 2^-30)^2 rounds to 1 + 2^-29; a fused multiply-add would leave 2^-60.
  EXPECT_EQ(CostFigures(c).nodeCreationCost(c.graph1, c.graph1.nodes[0]), 0.0);
}

TEST(CostArithmetic, WeighsTheDifferenceBeforeSquaringIt) {
  const std::string pattern = nodeGraph("a 9.95688387155358");
  const std::string target = nodeGraph("a 0");
  Conversion weighted = convert(pattern, target, nodeWeights("a 4.755608724472235"));
  // sqrt((a*w)^2); squaring difference and weight apart gives 47.3510438081171.
  EXPECT_EQ(CostFigures(weighted).nodeDistance(weighted.graph1.nodes[0], weighted.graph2.nodes[0]), 47.35104380811709);
  Conversion plain = convert(pattern, target);
  EXPECT_EQ(CostFigures(plain).nodeDistance(plain.graph1.nodes[0], plain.graph2.nodes[0]), 9.95688387155358);
}

TEST(CostArithmetic, EdgeFiguresUseThePatternPositionsAndEachGraphsOwn) {
  // The target's edges carry an extra value that distances ignore and its
  // creation cost counts.
  Conversion c = convert("graph [ directed 1 node [ id 0 ] edge [ source 0 target 0 l 3 ] ]",
                         "graph [ directed 1 node [ id 0 ] edge [ source 0 target 0 l 7 m 100 ] ]",
                         "",
                         "nodes_features_weights edges_features_weights l 1 m 2 scalar 0.5");
  CostFigures figures(c);
  EXPECT_EQ(figures.edgeDistance(c.graph1.edges[0], c.graph2.edges[0]), 4.0);
  EXPECT_EQ(figures.edgeCreationCost(c.graph1, c.graph1.edges[0]), 3.5);
  EXPECT_EQ(figures.edgeCreationCost(c.graph2, c.graph2.edges[0]), 207.5);
}

}  // namespace
