// Written graph files read back through the converter's own reading library:
// every value bit for bit, the feature names at their positions, the edge
// ends at the right node positions, and no message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "feature_layout.h"
#include "graph_reader.h"
#include "graph_writer.h"
#include "program_run.h"

using namespace graphimport;

namespace {

AttributeValue number(double value) {
  AttributeValue out;
  out.isNumber = true;
  out.number = value;
  return out;
}

// Compares bytes because == holds -0.0 and 0.0 to be equal and would hide a lost sign.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(GraphReadback, ConverterReadsEveryValueNameAndEndAsWritten) {
  // Awkward names and doubles of every size; one edge attribute that only
  // some edges carry, and nodes listed with attributes in varying order.
  std::mt19937_64 random(11);
  // Random bit patterns spread over all exponents, from subnormal to huge, which a uniform range
  // of values would not. Infinities and NaNs are drawn again, as the files hold finite numbers
  // only.
  auto anyDouble = [&] {
    for (;;) {
      std::uint64_t bits = random();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      if (std::isfinite(value)) return value;
    }
  };
  const char *nodeNames[] = {"id", "directed", "x-pos", "2d", "scalar", "w"};
  ImportedGraph graph;
  graph.file = "random";
  for (int i = 0; i < 40; ++i) {
    Element node;
    node.id = "n" + std::to_string(i);
    for (int k = 0; k < 6; ++k) {
      // Rotates the order from node to node: node 0 starts with "id", node 1 with "directed" and
      // ends with "id". The special values chosen by k therefore land on a different feature each
      // time.
      const char *name = nodeNames[(k + i) % 6];
      // The first attribute is negative zero, the second a whole number within 32 bits, which can
      // be written as an integer; the rest may be any finite double.
      double value = k == 0 ? -0.0 : k == 1 ? static_cast<double>(static_cast<std::int32_t>(random())) : anyDouble();
      node.attributes.push_back({name, number(value)});
    }
    graph.nodes.push_back(std::move(node));
  }
  for (int j = 0; j < 60; ++j) {
    Element edge;
    edge.source = "n" + std::to_string(random() % 40);
    edge.target = "n" + std::to_string(random() % 40);
    edge.attributes.push_back({"length", number(anyDouble())});
    // The smallest positive subnormal, on edges 0, 3, 6 and so on, 20 of the 60. The others get
    // the fill value for it. "target" is also a reserved word, so it is written as target_.
    if (j % 3 == 0) edge.attributes.push_back({"target", number(std::ldexp(1.0, -1074))});
    graph.edges.push_back(std::move(edge));
  }
  std::ostringstream report;
  LayoutOptions options;
  FeatureLayout layout = buildLayout({&graph}, options, report);
  GraphValues values = layOut(graph, "random", layout, options, report);
  ScratchDirectory dir;
  {
    // The inner block closes the stream, so everything is on disk before the reader opens the
    // file.
    std::ofstream out(dir / "random.gml");
    writeGraphFile(out, graph, layout, values);
  }

  std::string messages;
  GraphReader reader([&](std::string_view text) { messages += text; });
  Graph read = reader.readGraph((dir / "random.gml").string());
  EXPECT_EQ(messages, "");
  // The counts must hold before the loops below index nodes and edges by position.
  ASSERT_EQ(read.nbNodes, 40);
  ASSERT_EQ(read.nbEdges, 60);
  EXPECT_EQ(read.nodeFeatureNames, (std::vector<std::string>{"f2d", "directed_", "id_", "scalar_", "w", "x_pos"}));  // by attribute name
  EXPECT_EQ(read.edgeFeatureNames, (std::vector<std::string>{"length", "target_"}));
  for (int i = 0; i < 40; ++i) {
    // The width is checked first because the loop reads one row of values, starting at i times the
    // width, next to the features of node i.
    ASSERT_EQ(read.nodes[i].features.size(), layout.nodes.width);
    for (std::size_t k = 0; k < layout.nodes.width; ++k)
      EXPECT_TRUE(sameBits(read.nodes[i].features[k], values.nodes[i * layout.nodes.width + k]))
          << "node " << i << " feature " << k << ": " << read.nodes[i].features[k];
  }
  for (int j = 0; j < 60; ++j) {
    // Node i was given the identifier "n" plus i and is written at position i, so a position read
    // back turns into the original identifier by the same rule.
    EXPECT_EQ("n" + std::to_string(read.sourcePosition(j)), graph.edges[j].source);
    EXPECT_EQ("n" + std::to_string(read.targetPosition(j)), graph.edges[j].target);
    for (std::size_t k = 0; k < layout.edges.width; ++k)
      EXPECT_TRUE(sameBits(read.edges[j].features[k], values.edges[j * layout.edges.width + k])) << "edge " << j;
  }
}
