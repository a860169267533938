// Grammar: which texts are accepted in which role, and which actions have
// fired when a text is accepted or rejected.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char *const kSyntaxError = "\nParsing error : syntax error\n";

const std::string kWorkedExample =
    "graph [\n"
    "  directed 1\n"
    "  node [ id 0 weight 2 ]\n"
    "  node [ id 1 weight 3.5 ]\n"
    "  edge [ source 0 target 1 length 10 ]\n"
    "]\n";

class Grammar : public ReaderTest {
 protected:
  void SetUp() override { c.startGraphs(); }

  // An ASSERT that fails leaves only this helper, not the test that called it. The size checks
  // come before the indexing because a failed EXPECT would go on to read past the end.
  void expectWorkedExampleCalls() {
    ASSERT_EQ(c.graph1.nbNodes, 2);
    ASSERT_EQ(c.graph1.nodes.size(), 2u);
    EXPECT_EQ(c.graph1.nodes[0].id, 0);
    EXPECT_EQ(c.graph1.nodes[0].features, std::vector<double>{2.0});
    EXPECT_EQ(c.graph1.nodes[1].id, 1);
    EXPECT_EQ(c.graph1.nodes[1].features, std::vector<double>{3.5});
    ASSERT_EQ(c.graph1.nbEdges, 1);
    EXPECT_EQ(c.graph1.edges[0].source, 0);
    EXPECT_EQ(c.graph1.edges[0].target, 1);
    EXPECT_EQ(c.graph1.edges[0].features, std::vector<double>{10.0});
  }
};

TEST_F(Grammar, WorkedExampleFillsThePatternAndMakesTheTargetCurrent) {
  Outcome outcome = parseText(kWorkedExample);
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err, "");
  expectWorkedExampleCalls();
  EXPECT_EQ(c.currentGraph, &c.graph2);
  // Both flags are down again once a graph file is read, unlike after a weights file, where
  // readingEdge stays 1.
  EXPECT_EQ(c.readingNode, 0);
  EXPECT_EQ(c.readingEdge, 0);
  EXPECT_EQ(c.graph2.nbNodes, 0);
}

TEST_F(Grammar, NodeAfterEdgeStopsAfterEveryEarlierAction) {
  std::string text = kWorkedExample;
  // rfind gives the last bracket, the one closing the graph, so the new node lands after the edge
  // and inside the block.
  text.insert(text.rfind(']'), "  node [ id 2 weight 1 ]\n");
  Outcome outcome = parseText(text);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, kSyntaxError);
  expectWorkedExampleCalls();
  EXPECT_EQ(c.currentGraph, &c.graph1);  // the graph action never fired
}

TEST_F(Grammar, SecondFileFillsTheTargetGraph) {
  ASSERT_EQ(parseText(kWorkedExample).status, -1);
  // Uses the same context without calling startGraphs again: the first file's graph action made
  // graph2 current, so this node must go there and leave the two of graph1 alone.
  ASSERT_EQ(parseText("graph [ directed 0 node [ id 7 weight 1 ] ]").status, -1);
  EXPECT_EQ(c.graph1.nbNodes, 2);
  ASSERT_EQ(c.graph2.nbNodes, 1);
  EXPECT_EQ(c.graph2.nodes[0].id, 7);
  EXPECT_EQ(c.graph2.nodes[0].features, std::vector<double>{1.0});
}

struct GraphFileCase {
  const char *text;
  int status;   // -1: accepted
  int nbNodes;  // of c.graph1 afterwards
  int nbEdges;
  // Independent of status: in "graph [ directed 1 ] ]" the first closing bracket completes the
  // graph and fires the action, then the extra one makes the file fail with 1.
  bool graphActionFired;
};

void PrintTo(const GraphFileCase &c, std::ostream *os) { *os << '\'' << c.text << '\''; }

// Grammar already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class GraphFiles : public Grammar, public testing::WithParamInterface<GraphFileCase> {};

TEST_P(GraphFiles, AcceptOrRejectAtTheRightToken) {
  const GraphFileCase &k = GetParam();
  Outcome outcome = parseText(k.text);
  EXPECT_EQ(outcome.status, k.status);
  EXPECT_EQ(outcome.err, k.status == 1 ? kSyntaxError : "");
  EXPECT_EQ(c.graph1.nbNodes, k.nbNodes);
  EXPECT_EQ(c.graph1.nbEdges, k.nbEdges);
  EXPECT_EQ(c.currentGraph, k.graphActionFired ? &c.graph2 : &c.graph1);
}

// The counts show how far the actions got. With "source 0.0" the node is stored but the edge is
// not, giving 1 and 0; with an edge before a node the edge is stored and the node refused, giving
// 0 and 1. Two equal edges count as 2.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    GraphFiles,
    testing::Values(
        GraphFileCase{"graph [ directed 1 ]", -1, 0, 0, true},
        GraphFileCase{"graph[directed 0]\n", -1, 0, 0, true},
        GraphFileCase{"graph [ directed 0 node [ id 3 ] ]", -1, 1, 0, true},
        GraphFileCase{
            "graph [ directed 1 node [ id 0 ] edge [ source 0 target 0 ] edge [ source 0 target 0 ] ]", -1, 1, 2, true},
        GraphFileCase{"graph [ node [ id 0 ] ]", 1, 0, 0, false},
        GraphFileCase{"graph [ directed 1 node [ id 1.5 ] ]", 1, 0, 0, false},
        GraphFileCase{"graph [ directed 1 node [ id 0 ] edge [ source 0.0 target 1 ] ]", 1, 1, 0, false},
        GraphFileCase{"graph [ directed 1 node [ id 0 ] edge [ source 0 target 1.0 ] ]", 1, 1, 0, false},
        GraphFileCase{"graph [ directed 1 node [ id 0 ] edge [ target 0 source 1 ] ]", 1, 1, 0, false},
        GraphFileCase{"graph [ directed 1 edge [ source 0 target 1 ] node [ id 0 ] ]", 1, 0, 1, false},
        GraphFileCase{"graph [ directed 1 node [ id 0 ] ] graph", 1, 1, 0, true},
        GraphFileCase{"graph [ directed 1 ] graph [ directed 1 ]", 1, 0, 0, true},
        GraphFileCase{"graph [ directed 1 ] ]", 1, 0, 0, true},
        GraphFileCase{"graph [ directed 1 node [ id 0 ]", 1, 1, 0, false},
        GraphFileCase{"", 1, 0, 0, false},
        GraphFileCase{" \n\t\r\n", 1, 0, 0, false},
        GraphFileCase{"directed 1", 1, 0, 0, false}));

TEST_F(Grammar, FeatureValuesReachGraphBuildingAsDoubles) {
  ASSERT_EQ(parseText("graph [ directed 1 node [ id 0 a 7 b 7.25 c -3 d 1.0E-3 ] ]").status, -1);
  EXPECT_EQ(c.graph1.nodes[0].features, (std::vector<double>{7.0, 7.25, -3.0, 0.001}));
}

// A file in the weights form, read where a graph file is expected.
TEST_F(Grammar, GraphFileInWeightsFormIsRejected) {
  Outcome empty = parseText("nodes_features_weights edges_features_weights");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, kSyntaxError);

  // With an entry present the failure is a different one: status 255 and a feature message instead
  // of the syntax error of the entry-free form. capture clears messages first, so each err holds
  // one call's text.
  Outcome nodeEntry = parseText("nodes_features_weights a 1 edges_features_weights");
  EXPECT_EQ(nodeEntry.status, 255);
  EXPECT_EQ(nodeEntry.err, "Too many features on current node. Program stopped.\n");

  Outcome edgeEntry = parseText("nodes_features_weights edges_features_weights b 2");
  EXPECT_EQ(edgeEntry.status, 255);
  EXPECT_EQ(edgeEntry.err, "Too many features on current edge. Stopping...");

  EXPECT_EQ(c.graph1.nbNodes, 0);
  EXPECT_EQ(c.graph1.nbEdges, 0);
  EXPECT_EQ(c.currentGraph, &c.graph1);
}

// Replaces Grammar::SetUp rather than extending it, so startGraphs does not run and currentGraph
// stays null. Registering the system is what lets parseWeights reach it when it sizes the use
// counters.
class WeightsGrammar : public Grammar {
 protected:
  // No graph is current while weights files are read.
  void SetUp() override { c.registerSystem(c.distanceWeights); }
};

TEST_F(WeightsGrammar, BothKeywordsAloneAreAccepted) {
  Outcome outcome = parseWeights(c.distanceWeights, "nodes_features_weights\nedges_features_weights\n");
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err, "");
  // parseWeights resets beingRead only, so these two show the state the parser left: the edge
  // section was the last one opened.
  EXPECT_EQ(c.readingNode, 0);
  EXPECT_EQ(c.readingEdge, 1);
  EXPECT_EQ(c.distanceWeights->nbNodeWeights, 0);
  EXPECT_EQ(c.distanceWeights->nbEdgeWeights, 0);
}

TEST_F(WeightsGrammar, MissingEdgeKeywordFailsAtTheEndAfterTakingTheEntries) {
  Outcome outcome = parseWeights(c.distanceWeights, "nodes_features_weights a 1 b 2.5\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, kSyntaxError);
  // Entries are stored as they are read and not taken back when the file fails later.
  EXPECT_EQ(c.distanceWeights->nodeWeights, (std::vector<double>{1.0, 2.5}));
}

TEST_F(WeightsGrammar, MalformedWeightFilesAreSyntaxErrors) {
  // node is a keyword and cannot name a weight. 1.5.5 scans as the real 1.5 and the integer 5, and
  // that 5 stands where a name or the next keyword has to come. The texts share one context, so a
  // failure must also leave it able to read the next.
  for (const char *text : {"edges_features_weights nodes_features_weights",
                           "nodes_features_weights node 1 edges_features_weights",
                           "nodes_features_weights edges_features_weights a 1 ]",
                           "nodes_features_weights edges_features_weights nodes_features_weights",
                           "nodes_features_weights a 1.5.5 edges_features_weights"}) {
    Outcome outcome = parseWeights(c.distanceWeights, text);
    EXPECT_EQ(outcome.status, 1) << text;
    EXPECT_EQ(outcome.err, kSyntaxError) << text;
  }
}

// A graph block in a weights file stops at its first token: no graph is
// touched and the current graph is not switched.
TEST_F(WeightsGrammar, GraphBlockIsRejectedAtItsFirstToken) {
  Outcome outcome = parseWeights(c.distanceWeights, kWorkedExample);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, kSyntaxError);
  EXPECT_EQ(c.currentGraph, nullptr);
  EXPECT_EQ(c.graph1.nbNodes, 0);
  EXPECT_EQ(c.graph2.nbNodes, 0);
}

}  // namespace
