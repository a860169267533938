// Entries of weights files: named weights, defaults, scalars, duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "weight_entries.h"

namespace {

// Each entry is a name followed by a value, under the heading of its section. The last one repeats
// "length" within the edge section, so a parse of this text ends in an error after the earlier
// entries have been stored.
const std::string kWorkedExample =
    "nodes_features_weights\n"
    "weight 2\n"
    "default 0.5\n"
    "scalar 1\n"
    "edges_features_weights\n"
    "length 1.5\n"
    "weight 3\n"
    "length 4\n";

class WeightEntries : public ReaderTest {
 protected:
  // Both systems are registered before each test, so a test can read into one and check that the
  // other kept its values.
  void SetUp() override {
    c.registerSystem(c.distanceWeights);
    c.registerSystem(c.creationWeights);
  }
};

TEST_F(WeightEntries, WorkedExampleFillsTheDistanceSystem) {
  Outcome outcome = parseWeights(c.distanceWeights, kWorkedExample);
  // The second "length" gives the -1. What came before it stays: the edge lists hold length 1.5
  // and weight 3, and the refused 4 neither replaces 1.5 nor is appended. "weight" may stand in
  // both sections, since node and edge names are kept in separate lists.
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err,
            "Setting default node weight to 0.500000\n"
            "ERROR while reading the features, please check that you did not enter the feature length twice.\n");
  const OptionalData &d = *c.distanceWeights;
  EXPECT_EQ(d.nodeWeightNames, (std::vector<std::string>{"weight"}));
  EXPECT_EQ(d.nodeWeights, (std::vector<double>{2.0}));
  EXPECT_EQ(d.nbNodeWeights, 1);
  EXPECT_EQ(d.defaultNodeWeight, 0.5);
  EXPECT_EQ(d.nodeScalar, 1.0);
  EXPECT_EQ(d.edgeWeightNames, (std::vector<std::string>{"length", "weight"}));
  EXPECT_EQ(d.edgeWeights, (std::vector<double>{1.5, 3.0}));
  EXPECT_EQ(d.nbEdgeWeights, 2);
  // The text sets no edge default or scalar, so the values from before the parse remain. For the
  // distance system that scalar is 0, while the creation system starts at 1e9.
  EXPECT_EQ(d.defaultEdgeWeight, 0.0);
  EXPECT_EQ(d.edgeScalar, 0.0);
  // The other system is untouched.
  EXPECT_EQ(c.creationWeights->nbNodeWeights, 0);
  EXPECT_EQ(c.creationWeights->nodeScalar, 1e9);
}

TEST_F(WeightEntries, WorkedExampleAsCreationFileKeepsItsEdgeScalar) {
  ASSERT_EQ(parseWeights(c.creationWeights, kWorkedExample).status, -1);
  EXPECT_EQ(c.creationWeights->nodeScalar, 1.0);
  EXPECT_EQ(c.creationWeights->edgeScalar, 1e9);
  EXPECT_EQ(c.creationWeights->nbEdgeWeights, 2);
  EXPECT_EQ(c.distanceWeights->nbEdgeWeights, 0);
}

TEST_F(WeightEntries, DefaultsAndScalarsReplaceEarlierValues) {
  // Unlike a named weight, a repeated "default" or "scalar" is no duplicate: the last value wins,
  // so scalar 3 then 0 leaves 0. Each default is reported when read, replaced ones included;
  // scalars are silent.
  Outcome outcome = parseWeights(c.distanceWeights,
                                 "nodes_features_weights default 2 default -1.5 scalar 3 scalar 0 "
                                 "edges_features_weights default 0 scalar -2.5 scalar 7");
  EXPECT_EQ(outcome.err,
            "Setting default node weight to 2.000000\n"
            "Setting default node weight to -1.500000\n"
            "Setting default edge weight to 0.000000\n");
  EXPECT_EQ(c.distanceWeights->defaultNodeWeight, -1.5);
  EXPECT_EQ(c.distanceWeights->nodeScalar, 0.0);
  EXPECT_EQ(c.distanceWeights->defaultEdgeWeight, 0.0);
  EXPECT_EQ(c.distanceWeights->edgeScalar, 7.0);
  // "default" and "scalar" never enter a list.
  EXPECT_EQ(c.distanceWeights->nbNodeWeights, 0);
  EXPECT_EQ(c.distanceWeights->nbEdgeWeights, 0);
}

TEST_F(WeightEntries, NamesAreExactAndCaseSensitive) {
  // "Size", "Default" and "scalars" are ordinary names, since only an exact match is a duplicate
  // or a keyword. The second node "size" is refused, so 9 is dropped, yet reading goes on: the
  // edge section after it is stored, with a "size" of its own.
  Outcome outcome = parseWeights(c.distanceWeights,
                                 "nodes_features_weights Size 1 size 2 Default 3 scalars 4 size 9 "
                                 "edges_features_weights size -1 zero 0");
  EXPECT_EQ(outcome.err,
            "ERROR while reading the features, please check that you did not enter the feature size twice.\n");
  EXPECT_EQ(c.distanceWeights->nodeWeightNames, (std::vector<std::string>{"Size", "size", "Default", "scalars"}));
  EXPECT_EQ(c.distanceWeights->nodeWeights, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(c.distanceWeights->edgeWeightNames, (std::vector<std::string>{"size", "zero"}));
  EXPECT_EQ(c.distanceWeights->edgeWeights, (std::vector<double>{-1, 0}));
  EXPECT_EQ(c.distanceWeights->defaultNodeWeight, 0.0);
}

TEST_F(WeightEntries, BothSystemsBeingReadStopsBeforeAnyChange) {
  // The flags are set by hand because a parse of one file would not mark both systems.
  // addWeightEntry then cannot choose where "w" belongs, and it has to stop before touching either
  // list.
  c.distanceWeights->beingRead = 1;
  c.creationWeights->beingRead = 1;
  c.readingNode = 1;
  Outcome outcome = capture([&] { addWeightEntry(c, "w", 2.0); });
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.err, "Code error : program doesn't know which file is being read : 1 == 1 \n");
  EXPECT_EQ(c.distanceWeights->nbNodeWeights, 0);
  EXPECT_EQ(c.creationWeights->nbNodeWeights, 0);
}

}  // namespace
