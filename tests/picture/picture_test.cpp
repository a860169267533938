/*
 * Renders small in-memory graphs and solutions to SVG and parses the result with pugixml, so that
 * the expectations concern elements, classes and data attributes rather than raw text. Scene holds
 * the inputs and produces the SVG; parsed, groupOf and integers then pick out what was drawn for a
 * solution. A test that wants other input changes the Scene before calling svg, and must replace
 * the placement along with the graphs. The last two tests cover labels taken from an id map and a
 * real conversion to PNG by an external program.
 */
#include "picture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "node_labels.h"
#include "palette.h"
#include "svg_elements.h"
#include <unistd.h>
#include "picture_fixtures.h"

namespace {

using namespace picture_test;
using picture::Drawing;
using picture::Graph;
using picture::Placement;
using picture::Solution;

// A drawing of threeSolutions (or others) with everything it refers to.
struct Scene {
  Graph pattern = pathPattern();
  Graph target = squareTarget();
  std::vector<Solution> solutions = threeSolutions();
  Placement placement;
  // One label per node: three for pathPattern, seven for squareTarget. Tests that swap in other
  // graphs with nodes set new labels too.
  std::vector<std::string> patternLabels = picture::positionLabels(3);
  std::vector<std::string> targetLabels = picture::positionLabels(7);

  Scene() {
    // The placement is computed once, from the default graphs. Assigning another pattern or target
    // later does not update it, so placeNodes has to be called again.
    placement = picture::placeNodes(pattern, "p.gml", target, "t.gml", {});
  }
  std::string svg(std::size_t firstColour = 0) {
    Drawing d{pattern, target, placement, patternLabels, targetLabels, "p.gml in t.gml", "note", {}, firstColour};
    // The drawing points into the solutions vector, which must therefore not change until
    // svgPicture has returned.
    for (const Solution &s : solutions) d.solutions.push_back(&s);
    return picture::svgPicture(d);
  }
};

pugi::xml_document parsed(const std::string &svg) {
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_string(svg.c_str());
  // An ASSERT macro would not compile here, as it returns without a value. A parse error is
  // therefore recorded and the document returned anyway.
  EXPECT_TRUE(result) << result.description() << " at " << result.offset;
  return doc;
}

pugi::xml_node groupOf(const pugi::xml_document &doc, const char *className, int rank) {
  // The class must match as a whole, and only direct children of the svg element count. Without a
  // match the result is a null node, which tests as false.
  std::string query = std::string("/svg/g[@class='") + className + "' and @data-rank='" + std::to_string(rank) + "']";
  return doc.select_node(query.c_str()).node();
}

// The values of `attribute` on the elements in `group` with class `className`.
std::multiset<int> integers(pugi::xml_node group, const char *className, const char *attribute) {
  // A multiset keeps duplicates, so an element drawn twice fails the comparison. An element
  // without the attribute counts as 0.
  std::multiset<int> values;
  std::string query = std::string(".//*[@class='") + className + "']";
  for (pugi::xpath_node element : group.select_nodes(query.c_str()))
    values.insert(element.node().attribute(attribute).as_int());
  return values;
}

TEST(Picture, DrawsEachSolutionsNodesAndEdgesInItsOwnColour) {
  Scene scene;
  pugi::xml_document doc = parsed(scene.svg());
  pugi::xml_node svg = doc.child("svg");
  EXPECT_STREQ(svg.attribute("xmlns").value(), "http://www.w3.org/2000/svg");

  // The whole target in grey.
  pugi::xml_node target = doc.select_node("/svg/g[@class='target']").node();
  EXPECT_EQ(integers(target, "node", "data-node"), (std::multiset<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(integers(target, "edge", "data-edge"), (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_STREQ(target.find_child_by_attribute("class", "edges").attribute("stroke").value(), picture::kTargetEdgeColour);
  // The lines carry no stroke of their own, so they inherit the grey of the group checked above.
  for (pugi::xpath_node edge : target.select_nodes(".//line")) EXPECT_FALSE(edge.node().attribute("stroke"));

  // An unused edge joins two matched target nodes without standing for a pattern edge. Solution 1
  // matches 0, 1 and 2 through edges 0 and 1, which leaves the diagonal 4 (0-2) unused. Solution 3
  // matches only 3 and 0, and edge 3 between them is used.
  struct Expected {
    int rank;
    std::multiset<int> nodes, usedEdges, unusedEdges;
    std::map<int, int> patternNodeOf;  // target node -> pattern node
  } expected[] = {
      {1, {0, 1, 2}, {0, 1}, {4}, {{0, 0}, {1, 1}, {2, 2}}},
      {2, {4, 5, 6}, {5, 6}, {}, {{4, 0}, {5, 1}, {6, 2}}},
      {3, {3, 0}, {3}, {}, {{3, 0}, {0, 1}}},
  };
  std::set<std::string> colours;
  for (std::size_t k = 0; k < 3; ++k) {
    const Expected &e = expected[k];
    pugi::xml_node group = groupOf(doc, "solution", e.rank);
    ASSERT_TRUE(group) << "no group for solution " << e.rank;
    std::string colour = group.attribute("data-colour").value();
    // Colours follow the position in the list of solutions, counted from firstColour, which is 0
    // here.
    EXPECT_EQ(colour, picture::solutionColour(k));
    colours.insert(colour);
    EXPECT_EQ(integers(group, "matched-node", "data-node"), e.nodes) << "solution " << e.rank;
    EXPECT_EQ(integers(group, "used-edge", "data-edge"), e.usedEdges) << "solution " << e.rank;
    EXPECT_EQ(integers(group, "unused-edge", "data-edge"), e.unusedEdges) << "solution " << e.rank;
    for (pugi::xml_node child : group.children()) {
      std::string cls = child.attribute("class").value();
      if (cls == "matched-node") {
        EXPECT_EQ(colour, child.attribute("fill").value());
        // The lookup with at() throws for a target node that this solution did not match.
        EXPECT_EQ(e.patternNodeOf.at(child.attribute("data-node").as_int()), child.attribute("data-pattern-node").as_int());
      } else if (cls == "used-edge" || cls == "unused-edge" || cls == "outline") {
        EXPECT_EQ(colour, child.attribute("stroke").value());
      }
    }
    // Only the number of outlines matters here, not the values of their attribute.
    EXPECT_EQ(integers(group, "outline", "data-rank").size(), 1u);
  }
  EXPECT_EQ(colours.size(), 3u);

  // The unused edge is drawn differently from the used ones.
  pugi::xml_node unused = groupOf(doc, "solution", 1).find_child_by_attribute("class", "unused-edge");
  pugi::xml_node used = groupOf(doc, "solution", 1).find_child_by_attribute("class", "used-edge");
  EXPECT_TRUE(unused.attribute("stroke-dasharray"));
  EXPECT_FALSE(used.attribute("stroke-dasharray"));
  EXPECT_LT(unused.attribute("stroke-width").as_double(), used.attribute("stroke-width").as_double());
}

TEST(Picture, LabelsRanksCostsAndEveryTargetNodeOnce) {
  Scene scene;
  pugi::xml_document doc = parsed(scene.svg());
  const char *costs[] = {"5.000000", "7.250000", "1000000012.500000"};
  for (int rank = 1; rank <= 3; ++rank) {
    std::string label = groupOf(doc, "solution", rank).find_child_by_attribute("class", "solution-label").text().get();
    // The cost is the text the solution came with, all its decimals included.
    EXPECT_EQ(label, "#" + std::to_string(rank) + " \u00b7 " + costs[rank - 1]);
    pugi::xml_node entry = doc.select_node(("/svg/g[@class='legend']/g[@data-rank='" + std::to_string(rank) + "']").c_str()).node();
    std::string legend = entry.find_child_by_attribute("class", "legend-text").text().get();
    EXPECT_NE(legend.find("solution " + std::to_string(rank) + " \u00b7 cost " + costs[rank - 1]), std::string::npos) << legend;
    EXPECT_EQ(entry.find_child_by_attribute("class", "swatch").attribute("fill").value(),
              std::string(picture::solutionColour(static_cast<std::size_t>(rank - 1))));
  }
  std::string third = doc.select_node("/svg/g[@class='legend']/g[@data-rank='3']/text").node().text().get();
  // Target nodes are listed in pattern node order, 3 for node 0 and 0 for node 1, with "-" for the
  // deleted node 2.
  EXPECT_EQ(third, "solution 3 \u00b7 cost 1000000012.500000 (not proven optimal) \u00b7 target nodes 3 0 -");

  // Each target node's label appears once: in grey when unmatched, else in
  // the colour of the best solution that matched it.
  std::multiset<int> labelled;
  // Labels in the pattern copies carry data-pattern-node instead, so this query leaves them out.
  for (pugi::xpath_node text : doc.select_nodes("//text[@class='label' and @data-node]")) {
    labelled.insert(text.node().attribute("data-node").as_int());
    EXPECT_EQ(text.node().text().get(), std::to_string(text.node().attribute("data-node").as_int()));
  }
  EXPECT_EQ(labelled, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6}));
  pugi::xml_node zero = doc.select_node("/svg/g[@class='solution']/text[@data-node='0']").node();
  EXPECT_STREQ(zero.attribute("fill").value(), picture::solutionColour(0)) << "node 0 belongs to solutions 1 and 3";
}

TEST(Picture, PlacesTargetAndPatternAtOneScaleWithYUpwards) {
  Scene scene;
  pugi::xml_document doc = parsed(scene.svg());
  const double scale = 18;  // 900 pixels for the target's 50 units
  auto centre = [&](const char *query) {
    pugi::xml_node c = doc.select_node(query).node();
    EXPECT_TRUE(c) << query;
    return std::pair{c.attribute("cx").as_double(), c.attribute("cy").as_double()};
  };
  // All positions are compared relative to target node 0, so the margins of the canvas play no
  // part.
  auto [x0, y0] = centre("/svg/g[@class='target']//circle[@data-node='0']");
  for (int i = 1; i < 7; ++i) {
    auto [x, y] = centre(("/svg/g[@class='target']//circle[@data-node='" + std::to_string(i) + "']").c_str());
    EXPECT_NEAR(x - x0, scale * (scene.placement.target[i].x - scene.placement.target[0].x), 0.011) << i;
    // SVG's y axis points down while the graph's points up, hence the minus sign: node 2, 10 units
    // above node 0, is drawn 180 pixels higher.
    EXPECT_NEAR(y - y0, -scale * (scene.placement.target[i].y - scene.placement.target[0].y), 0.011) << i;
  }
  for (int rank = 1; rank <= 3; ++rank) {
    std::string copy = "/svg/g[@class='pattern' and @data-rank='" + std::to_string(rank) + "']";
    auto [p0x, p0y] = centre((copy + "/*[@data-pattern-node='0']").c_str());
    auto [p1x, p1y] = centre((copy + "/*[@data-pattern-node='1']").c_str());
    // Solution 3 deleted pattern node 2: a group with a ring and a cross.
    auto [p2x, p2y] = centre((copy + (rank == 3 ? "/*[@data-pattern-node='2']/circle" : "/*[@data-pattern-node='2']")).c_str());
    // The pattern path goes 10 units right and then 10 up, so each step is 180 pixels, the same
    // scale as in the target.
    EXPECT_NEAR(p1x - p0x, scale * 10, 0.011);
    EXPECT_NEAR(p1y - p0y, 0, 0.011);
    EXPECT_NEAR(p2y - p1y, -scale * 10, 0.011);
    // The target's rightmost nodes lie 50 units, or 900 pixels, to the right of node 0.
    EXPECT_GT(p0x, x0 + scale * 50) << "the pattern is drawn beside the target";
  }
  // The canvas holds everything drawn.
  double width = doc.child("svg").attribute("width").as_double(), height = doc.child("svg").attribute("height").as_double();
  for (pugi::xpath_node c : doc.select_nodes("//circle")) {
    EXPECT_LE(c.node().attribute("cx").as_double(), width);
    EXPECT_LE(c.node().attribute("cy").as_double(), height);
    EXPECT_GE(c.node().attribute("cy").as_double(), 0);
  }
}

TEST(Picture, MarksDeletedPatternNodesAndEdgesInTheSolutionsCopy) {
  Scene scene;
  pugi::xml_document doc = parsed(scene.svg());
  pugi::xml_node third = groupOf(doc, "pattern", 3);
  // Solution 3 maps the pattern nodes to 3, 0 and -1 and the edges to 3 and -1, where -1 means
  // deleted. So node 2 and edge 1, which leads to it, are marked, and the rest is drawn as usual.
  EXPECT_EQ(integers(third, "deleted-node", "data-pattern-node"), std::multiset<int>{2});
  EXPECT_EQ(integers(third, "node", "data-pattern-node"), (std::multiset<int>{0, 1}));
  EXPECT_EQ(integers(third, "deleted-edge", "data-pattern-edge"), std::multiset<int>{1});
  EXPECT_EQ(integers(third, "edge", "data-pattern-edge"), std::multiset<int>{0});
  // The element name is needed in the search because the node's shape carries the same
  // data-pattern-node value as its text.
  EXPECT_STREQ(third.find_child_by_attribute("text", "data-pattern-node", "2").text().get(), "2 deleted");
  EXPECT_STREQ(third.find_child_by_attribute("text", "data-pattern-node", "0").text().get(), "0 \u2192 3");
  pugi::xml_node first = groupOf(doc, "pattern", 1);
  EXPECT_TRUE(integers(first, "deleted-node", "data-pattern-node").empty());
  EXPECT_TRUE(integers(first, "deleted-edge", "data-pattern-edge").empty());
}

TEST(Picture, SharedElementsStayVisibleUnderTheBetterSolution) {
  Scene scene;
  // The second solution is the first one reversed: the same target nodes and edges, so every
  // element is shared.
  scene.solutions = {makeSolution(1, "1.0", {0, 1, 2}, {0, 1}), makeSolution(2, "2.0", {2, 1, 0}, {1, 0})};
  // Starting at colour 3 shows that the offset reaches the first solution.
  pugi::xml_document doc = parsed(scene.svg(3));
  pugi::xml_node best = groupOf(doc, "solution", 1), next = groupOf(doc, "solution", 2);
  EXPECT_STREQ(best.attribute("data-colour").value(), picture::solutionColour(3));
  // The better solution comes later in the document, so it is drawn on top,
  // and the other is drawn wider underneath.
  EXPECT_GT(best.offset_debug(), next.offset_debug());
  auto radius = [](pugi::xml_node g) { return g.find_child_by_attribute("class", "matched-node").attribute("r").as_double(); };
  auto width = [](pugi::xml_node g) { return g.find_child_by_attribute("class", "used-edge").attribute("stroke-width").as_double(); };
  EXPECT_GT(radius(next), radius(best));
  EXPECT_GT(width(next), width(best));
  // Their labels do not overlap.
  auto corner = [](pugi::xml_node g) {
    pugi::xml_node label = g.find_child_by_attribute("class", "solution-label");
    return std::pair{label.attribute("x").as_double(), label.attribute("y").as_double()};
  };
  auto [bestX, bestY] = corner(best);
  auto [nextX, nextY] = corner(next);
  // Two labels are clear of each other if they are further apart sideways than one label is wide,
  // or at least 13 apart vertically. Both texts have the same number of characters.
  EXPECT_TRUE(std::abs(bestX - nextX) > picture::textWidth("#1 \u00b7 1.0", 11) || std::abs(bestY - nextY) >= 13);
}

TEST(Picture, DegenerateGraphsGiveValidPictures) {
  Scene scene;
  scene.pattern = makeGraph({"x", "y"}, {{5, 5}}, {{0, 0}});  // one node with a loop
  // All nodes of both graphs sit on the point (5, 5), so neither graph has any extent from which a
  // scale could be derived.
  scene.target = makeGraph({"x", "y"}, {{5, 5}, {5, 5}}, {{0, 0}, {0, 1}});
  scene.placement = picture::placeNodes(scene.pattern, "p", scene.target, "t", {});
  scene.patternLabels = picture::positionLabels(1);
  // The first label has characters that must be escaped for the document to parse; the second
  // checks that UTF-8 passes through unchanged.
  scene.targetLabels = {"a<&>\"", "\xc3\xa9"};
  // The second solution deletes the only pattern node and its loop, and so leaves no matched node
  // to outline.
  scene.solutions = {makeSolution(1, "0.0", {0}, {0}), makeSolution(2, "-1.5", {-1}, {-1})};
  pugi::xml_document doc = parsed(scene.svg());
  EXPECT_EQ(integers(groupOf(doc, "solution", 1), "used-edge", "data-edge"), std::multiset<int>{0});
  EXPECT_STREQ(doc.select_node("/svg/g[@class='target']//text[@data-node='1']").node().text().get(), "\xc3\xa9");
  EXPECT_FALSE(groupOf(doc, "solution", 2).find_child_by_attribute("class", "outline")) << "nothing matched, nothing outlined";

  // With no nodes at all, the only demand is that the picture parses, which parsed itself checks.
  scene.pattern = Graph{};
  scene.target = Graph{};
  scene.placement = Placement{};
  scene.solutions = {makeSolution(1, "0.0", {}, {})};
  parsed(scene.svg());
}

TEST(Picture, MapLabelsMustFitTheGraphAndStayValidXml) {
  idmap::IdMap map;
  // The literal is split after \x01 because the hex escape would otherwise take in the b as
  // another digit.
  map.nodes = {"_0", "a\x01" "b", "c"};
  // The first edge has no id of its own, only its two ends.
  map.edges = {{std::nullopt, "_0", "a\x01" "b"}, {"e", "a\x01" "b", "c"}};
  Graph pattern = pathPattern();
  // XML 1.0 does not allow the control character U+0001, so U+FFFD, the bytes ef bf bd, takes its
  // place in the label.
  EXPECT_EQ(picture::mapLabels(map, "p.json", pattern, "p.gml"),
            (std::vector<std::string>{"_0", "a\xef\xbf\xbd" "b", "c"}));
  // Two names are left for the three pattern nodes.
  map.nodes.pop_back();
  EXPECT_THROW(picture::mapLabels(map, "p.json", pattern, "p.gml"), picture::InputError);
  // The nodes are complete again, so the missing edge is the only mismatch the next call can
  // report.
  map.nodes.push_back("c");
  map.edges.pop_back();
  try {
    picture::mapLabels(map, "p.json", pattern, "p.gml");
    ADD_FAILURE() << "a map of another graph was accepted";
  } catch (const picture::InputError &error) {
    EXPECT_STREQ(error.what(), "p.json: the map lists 1 edges, but p.gml has 2");
  }
}

TEST(Picture, RendersWithRsvg) {
  Scene scene;
  // The process id keeps test processes running at the same time out of each other's directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("picture_render_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the converter opens it.
  std::ofstream(dir / "p.svg") << scene.svg();
  // The converter's error output goes to a file so that the test can also insist on there being
  // none; an exit status of 0 would not reveal warnings.
  std::string command = std::string(RSVG_CONVERT) + " -o '" + (dir / "p.png").string() + "' '" +
                        (dir / "p.svg").string() + "' 2>'" + (dir / "err").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // The signature contains line-end bytes, so the file is read in binary mode.
  std::ifstream png(dir / "p.png", std::ios::binary);
  std::string head(8, '\0');
  png.read(head.data(), 8);
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  std::ifstream err(dir / "err");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "") << "rsvg-convert complained";
  std::filesystem::remove_all(dir);
}

}  // namespace
