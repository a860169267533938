/*
 * Parses JSON texts into an IdMap and checks the members, a round trip through writeIdMap and the
 * exact message of each refusal. The map's arrays are positional: the place of a node or edge in
 * the list is its number, and the text stored there is its original identifier. The name passed
 * beside the text serves only as the prefix of error messages. readIdMap takes a path instead and
 * fails with the same IdMapError.
 */
#include "id_map.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using idmap::IdMap;
using idmap::IdMapError;
using idmap::parseIdMap;

const char *kValid = R"({"format": "graph-id-map", "version": 1, "input": "a.gxl", "directed": true,
  "nodes": ["_0", "n\u00e9", "42"],
  "edges": [{"id": null, "source": "_0", "target": "42"}, {"id": "e1", "source": "42", "target": "_0"}]})";

TEST(IdMap, ReadsNodesAndEdgesByPosition) {
  IdMap map = parseIdMap(kValid, "m.json");
  EXPECT_EQ(map.input, "a.gxl");
  EXPECT_TRUE(map.directed);
  // The parser has to turn the escape into the two UTF-8 bytes c3 a9. "42" stays a string although
  // it looks like a number.
  EXPECT_EQ(map.nodes, (std::vector<std::string>{"_0", "n\xc3\xa9", "42"}));
  ASSERT_EQ(map.edges.size(), 2u);
  // A null id is read as an empty optional, which keeps it distinct from an edge whose id is an
  // empty string.
  EXPECT_FALSE(map.edges[0].id.has_value());
  EXPECT_EQ(map.edges[0].target, "42");
  EXPECT_EQ(map.edges[1].id, "e1");
  EXPECT_EQ(map.edges[1].source, "42");
}

TEST(IdMap, WrittenMapReadsBackUnchanged) {
  IdMap map = parseIdMap(kValid, "m.json");
  std::ostringstream out;
  idmap::writeIdMap(out, map);
  EXPECT_EQ(out.str().back(), '\n');
  IdMap again = parseIdMap(out.str(), "again.json");
  EXPECT_EQ(again.nodes, map.nodes);
  EXPECT_EQ(again.input, map.input);
  EXPECT_EQ(again.directed, map.directed);
  // The sizes must agree before the loop indexes both lists, so a mismatch ends the test here.
  ASSERT_EQ(again.edges.size(), map.edges.size());
  for (std::size_t j = 0; j < map.edges.size(); ++j) {
    EXPECT_EQ(again.edges[j].id, map.edges[j].id);
    EXPECT_EQ(again.edges[j].source, map.edges[j].source);
    EXPECT_EQ(again.edges[j].target, map.edges[j].target);
  }
}

TEST(IdMap, RefusesBadMapsWithTheFileAndReason) {
  // Valid members with the object left open: each case below appends its own nodes and edges and
  // the closing brace, so the fault under test is the only one. Positions in the messages count
  // from 0, so "node 1" is the second node.
  const std::string head = R"({"format": "graph-id-map", "version": 1, "input": "a", "directed": false, )";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "m.json: not a JSON map file (byte 1)"},
      {"[1, 2]", "m.json: not a JSON object"},
      {"88888e888", "m.json: not a JSON map file (a value out of range)"},
      {R"({"format": "other", "version": 1})", "m.json: not a map file (format is not \"graph-id-map\")"},
      {R"({"format": "graph-id-map", "version": 2})", "m.json: unsupported map file version (expected 1)"},
      {R"({"format": "graph-id-map", "version": 1, "input": "a", "directed": 0, "nodes": [], "edges": []})",
       "m.json: \"directed\" is not true or false"},
      {head + R"("edges": []})", "m.json: missing member \"nodes\""},
      {head + R"("nodes": ["a", 1], "edges": []})", "m.json: node 1: identifier is not a string"},
      {head + R"("nodes": ["a", "a"], "edges": []})", "m.json: node 1: identifier \"a\" given twice"},
      {head + R"("nodes": ["a"], "edges": [{"id": null, "source": "a", "target": "b"}]})",
       "m.json: edge 0: end \"b\" names no node of the map"},
      {head + R"("nodes": ["a"], "edges": [{"id": 3, "source": "a", "target": "a"}]})",
       "m.json: edge 0: \"id\" is neither a string nor null"},
      {head + R"("nodes": ["a"], "edges": [{"id": null, "source": "a"}]})", "m.json: missing member \"target\""},
  };
  for (const Case &c : cases) {
    try {
      parseIdMap(c.text, "m.json");
      // Without this line a text that is wrongly accepted would pass unnoticed, since the message
      // is compared only in the handler.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const IdMapError &error) {
      EXPECT_EQ(error.what(), c.message) << c.text;
    }
  }
}

TEST(IdMap, MissingFileIsAnError) {
  EXPECT_THROW(idmap::readIdMap("/nonexistent/map.json"), IdMapError);
  // A directory can open like a file and fail only when read, so it is tried apart from a path
  // that does not exist.
  EXPECT_THROW(idmap::readIdMap("/"), IdMapError);
}

}  // namespace
