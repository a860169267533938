/*
 * Feeds manifest and list text straight to the parsers and compares the resulting pairs, or the
 * message of the PairListError. Pairs then go through PairTable, either as listed or as the cross
 * product of two lists, and are read back by index.
 */
#include <gtest/gtest.h>

#include "pair_list.h"

namespace matchpairs {
namespace {

TEST(PairList, ManifestFieldsByTabsOrSpaces) {
  const std::string text =
      "# symbol\tdrawing\n"
      "a.gml\tdrawing 1.gml\n"
      "\n"
      "b.gml   c.gml\r\n"
      "p.gml\tt.gml\tp.map.json\t-\n"
      "  q.gml t.gml q.json t.json";
  // A tab makes the tabs the only separators, so "drawing 1.gml" keeps its space, while a run of
  // spaces counts as one separator. A map given as "-" comes back as an empty name.
  std::vector<GraphPair> pairs = parseManifest(text, "m.txt");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], (GraphPair{{"a.gml", ""}, {"drawing 1.gml", ""}}));
  EXPECT_EQ(pairs[1], (GraphPair{{"b.gml", ""}, {"c.gml", ""}}));
  EXPECT_EQ(pairs[2], (GraphPair{{"p.gml", "p.map.json"}, {"t.gml", ""}}));
  EXPECT_EQ(pairs[3], (GraphPair{{"q.gml", "q.json"}, {"t.gml", "t.json"}}));
  EXPECT_TRUE(parseManifest("", "m").empty());
}

TEST(PairList, BadLinesNameTheFileAndLine) {
  // Two adjacent tabs enclose an empty field, which makes three fields of "a\t\tb". The NUL case
  // passes its length, 6, because the string would otherwise end at the NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.gml\n", "m:1: expected PATTERN TARGET [PATTERN_MAP TARGET_MAP], found 1 field"},
      {"x y\na b c\n", "m:2: expected PATTERN TARGET [PATTERN_MAP TARGET_MAP], found 3 fields"},
      {"a\t\n", "m:1: a graph file name is empty"},
      {"-\tb\n", "m:1: a graph file name is empty"},
      {"a\t\tb\n", "m:1: expected PATTERN TARGET [PATTERN_MAP TARGET_MAP], found 3 fields"},
      {std::string("a\0b c\n", 6), "m:1: a file name holds a NUL byte"},
  };
  for (const auto &[text, message] : cases) {
    try {
      parseManifest(text, "m");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const PairListError &e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_THROW(parseGraphList("a b c\n", "l"), PairListError);
}

TEST(PairList, ListsCrossTargetByTarget) {
  std::vector<GraphFile> patterns = parseGraphList("p1.gml\np2.gml\tp2.json\n", "p");
  std::vector<GraphFile> targets = parseGraphList("#drawings\nt1.gml\nt2.gml\nt3.gml\n", "t");
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns[1].map, "p2.json");
  PairTable pairs = PairTable::crossed(patterns, targets);
  // With two patterns, index i is target i / 2 and pattern i % 2: 3 gives t2 with p2, 4 gives t3
  // with p1.
  ASSERT_EQ(pairs.size(), 6u);
  EXPECT_EQ(pairs.at(3).pattern, patterns[1]);
  EXPECT_EQ(pairs.at(3).target.path, "t2.gml");
  EXPECT_EQ(pairs.at(4).pattern.path, "p1.gml");
  EXPECT_EQ(pairs.at(5).target.path, "t3.gml");
  EXPECT_EQ(PairTable::crossed(patterns, {}).size(), 0u);
  EXPECT_EQ(PairTable::listed(parseManifest("a b\n", "m")).at(0).target.path, "b");
}

TEST(PairList, UnreadableFilesAreErrors) {
  EXPECT_THROW(readTextFile("/nonexistent/list"), PairListError);
  EXPECT_THROW(readTextFile("/"), PairListError);
}

}  // namespace
}  // namespace matchpairs
