// Feature counts, weight bindings, use counters and warnings while graphs are read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "graph_building.h"
#include "harness.h"

namespace {

// Feeds small graph texts to the reader and checks the state they leave in the shared conversion
// c. Weights, when a test uses them, are registered and parsed first; startGraphs then makes
// graph1 current, the first text parsed fills graph1 and the next fills graph2. Status -1 means
// the text was read to its end, 255 that reading stopped with an error. Counts belong to one
// graph, while use counters and weight bindings live in the weight systems and carry over from
// graph1 to graph2.
class GraphBuilding : public ReaderTest {
 protected:
  // Reads a distance weights file (and a creation one when given), then
  // makes c.graph1 current as the run sequence does.
  void withWeights(const std::string &distance, const std::string &creation = "") {
    c.registerSystem(c.distanceWeights);
    ASSERT_EQ(parseWeights(c.distanceWeights, distance).status, -1);
    // Without a creation text no creation system is registered, so that test sees only distance
    // bindings and counters.
    if (!creation.empty()) {
      c.registerSystem(c.creationWeights);
      ASSERT_EQ(parseWeights(c.creationWeights, creation).status, -1);
    }
    c.startGraphs();
  }
};

TEST_F(GraphBuilding, FirstNodeAndFirstEdgeFixTheCounts) {
  c.startGraphs();
  ASSERT_EQ(parseText("graph [ directed 1 node [ id 0 a 1 b 2 c 3 ] node [ id 1 a 4 b 5 c 6 ] "
                      "edge [ source 0 target 1 ] edge [ source 1 target 0 ] ]")
                .status,
            -1);
  EXPECT_EQ(c.graph1.nbNodeFeatures, 3);
  EXPECT_EQ(c.graph1.nbEdgeFeatures, 0);
  EXPECT_EQ(c.graph1.nodes[1].features, (std::vector<double>{4, 5, 6}));
  // The target fixes its own counts.
  ASSERT_EQ(parseText("graph [ directed 1 node [ id 0 x 1 ] edge [ source 0 target 0 y 1 z 2 ] ]").status, -1);
  // Node 0 has x alone and the edge has y and z, hence 1 and 2; graph1 keeps its 3.
  EXPECT_EQ(c.graph2.nbNodeFeatures, 1);
  EXPECT_EQ(c.graph2.nbEdgeFeatures, 2);
  EXPECT_EQ(c.graph1.nbNodeFeatures, 3);
}

struct CountCase {
  const char *text;
  int status;
  // Compared as a whole, so even the missing newline after the edge message counts.
  const char *err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase.
void PrintTo(const CountCase &c, std::ostream *os) { *os << '\'' << c.text << '\''; }

class FeatureCounts : public GraphBuilding, public testing::WithParamInterface<CountCase> {};

TEST_P(FeatureCounts, LaterNodesAndEdgesMustMatchTheFirst) {
  // No weights are registered here, so no warning can mix with the expected error text.
  c.startGraphs();
  Outcome outcome = parseText(GetParam().text);
  EXPECT_EQ(outcome.status, GetParam().status);
  EXPECT_EQ(outcome.err, GetParam().err);
}

// A first node without features fixes the count at 0, so one feature on the next is already too
// many. Only the number matters, not the names: a on node 0 and z on node 1 pass. Messages name
// the id as written, 7 for the second node.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    FeatureCounts,
    testing::Values(
        CountCase{"graph [ directed 1 node [ id 0 a 1 b 2 c 3 ] node [ id 1 a 1 b 2 c 3 d 4 ] ]",
                  255,
                  "Too many features on current node. Program stopped.\n"},
        CountCase{"graph [ directed 1 node [ id 0 ] node [ id 1 a 1 ] ]",
                  255,
                  "Too many features on current node. Program stopped.\n"},
        CountCase{"graph [ directed 1 edge [ source 0 target 1 w 1 ] edge [ source 1 target 2 w 1 v 2 ] ]",
                  255,
                  "Too many features on current edge. Stopping..."},
        CountCase{"graph [ directed 1 node [ id 0 a 1 b 2 ] node [ id 7 a 1 ] ]",
                  255,
                  "Too few features on node 7: 1 instead of 2. Program stopped.\n"},
        CountCase{"graph [ directed 1 node [ id 0 a 1 ] node [ id 1 ] ]",
                  255,
                  "Too few features on node 1: 0 instead of 1. Program stopped.\n"},
        CountCase{"graph [ directed 1 edge [ source 0 target 1 w 1 v 2 ] edge [ source 3 target -4 w 1 ] ]",
                  255,
                  "Too few features on edge 3 -> -4: 1 instead of 2. Program stopped.\n"},
        CountCase{"graph [ directed 1 node [ id 0 a 1 ] node [ id 1 z 9 ] edge [ source 1 target 1 ] ]", -1, ""}));

TEST_F(GraphBuilding, RejectedFeatureIsNeverStored) {
  c.startGraphs();
  ASSERT_EQ(parseText("graph [ directed 1 node [ id 0 a 1 ] node [ id 1 a 2 b 3 ] ]").status, 255);
  // The count is checked before storing: a fits and stays as 2, b is refused.
  EXPECT_EQ(c.graph1.nodes[1].features, std::vector<double>{2});
}

TEST_F(GraphBuilding, WarnsOnlyForTheFirstNodeAndEdgeOfThePattern) {
  withWeights("nodes_features_weights x 1 default 0.5 edges_features_weights",
              "nodes_features_weights edges_features_weights default 2 l 3");
  Outcome pattern = parseText(
      "graph [ directed 1 node [ id 0 x 1 y 2 ] node [ id 1 x 1 q 2 ] "
      "edge [ source 0 target 1 l 1 ] edge [ source 1 target 0 m 1 ] ]");
  EXPECT_EQ(pattern.status, -1);
  // Features come in text order, distance before creation for each. Creation lists no node
  // feature, so x warns once and y twice; l is missing only from distance. The later q and m stay
  // silent.
  EXPECT_EQ(pattern.err,
            "WARNING: the node feature x has no specified weight, we use default: 0.0\n"
            "WARNING: the node feature y has no specified weight, we use default: 0.5\n"
            "WARNING: the node feature y has no specified weight, we use default: 0.0\n"
            "WARNING: the edge feature l has no specified weight, we use default: 0.0\n");
  Outcome target = parseText("graph [ directed 1 node [ id 0 u 1 v 2 ] edge [ source 0 target 0 k 1 ] ]");
  EXPECT_EQ(target.status, -1);
  EXPECT_EQ(target.err, "");
}

TEST_F(GraphBuilding, CountsUsesOverBothGraphs) {
  withWeights("nodes_features_weights w 2 other 1 edges_features_weights w 5");
  ASSERT_EQ(parseText("graph [ directed 1 node [ id 0 w 1 ] node [ id 1 w 1 ] node [ id 2 w 1 ] "
                      "edge [ source 0 target 1 w 1 ] ]")
                .status,
            -1);
  ASSERT_EQ(parseText("graph [ directed 1 node [ id 0 w 1 ] node [ id 1 w 1 ] node [ id 2 w 1 ] "
                      "node [ id 3 w 1 ] ]")
                .status,
            -1);
  // Three pattern nodes and four target nodes use w, giving 7. The edge weight w has its own
  // counter despite the shared name.
  EXPECT_EQ(c.distanceWeights->nodeWeightUses, (std::vector<int>{7, 0}));
  EXPECT_EQ(c.distanceWeights->edgeWeightUses, (std::vector<int>{1}));
}

TEST_F(GraphBuilding, LastNodeReadBindsEachPosition) {
  withWeights("nodes_features_weights a 2 b 3 edges_features_weights",
              "nodes_features_weights b 7 edges_features_weights");
  // Creation does not list a, so the pattern's first node prints a warning here.
  capture([&] {
    parseText("graph [ directed 1 node [ id 0 b 1 a 1 ] ]");
    parseText("graph [ directed 1 node [ id 0 a 1 b 1 ] node [ id 1 a 1 c 1 ] ]");
  });
  const std::vector<double *> &d = c.distanceWeights->nodeFeatureWeightRefs;
  ASSERT_EQ(d.size(), 2u);
  // Position 0 is bound to b, then a, then a again; position 1 to a, b and finally c. Comparing
  // addresses shows that each entry points at the weight itself, not at a copy.
  EXPECT_EQ(d[0], &c.distanceWeights->nodeWeights[0]);     // a
  EXPECT_EQ(d[1], &c.distanceWeights->defaultNodeWeight);  // c is not listed
  const std::vector<double *> &cr = c.creationWeights->nodeFeatureWeightRefs;
  ASSERT_EQ(cr.size(), 2u);
  EXPECT_EQ(cr[0], &c.creationWeights->defaultNodeWeight);
  // The target's first node had bound this position to the listed b; c then replaced it with the
  // default.
  EXPECT_EQ(cr[1], &c.creationWeights->defaultNodeWeight);
}

TEST(SearchFirstOccurence, FirstOfTheFirstCountNames) {
  std::vector<std::string> names{"a", "b", "B", "b"};
  EXPECT_EQ(searchFirstOccurence(names, 4, "b"), 1);
  EXPECT_EQ(searchFirstOccurence(names, 4, "B"), 2);
  // B sits at index 2, just outside the first two names.
  EXPECT_EQ(searchFirstOccurence(names, 2, "B"), -1);
  EXPECT_EQ(searchFirstOccurence(names, 0, "a"), -1);
  // A negative count searches nothing, like zero.
  EXPECT_EQ(searchFirstOccurence(names, -3, "a"), -1);
  EXPECT_EQ(searchFirstOccurence(names, 9, "b "), -1);
}

}  // namespace
