/*
 * Checks where nodes land, which scale a drawing gets and where labels go. Small graphs that carry
 * coordinates as node features, or lack them, are passed to placeNodes, which reads the
 * coordinates, has Graphviz lay the graphs out, or throws an InputError. Layouts are judged by
 * properties such as finite, distinct points and by repeatability, not by fixed positions. Scales
 * and label places are compared with numbers worked out from the pixels given.
 */
#include "placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "graphviz_layout.h"
#include "label_places.h"
#include "picture.h"
#include "picture_fixtures.h"

namespace {

using picture::InputError;
using picture::placeNodes;
using picture::Placement;
using picture::PlacementOptions;
using picture::Point;
using namespace picture_test;

// Returns the InputError text, or "(accepted)" when nothing was thrown, so a missing refusal shows
// up as a plain text mismatch in EXPECT_EQ. An exception of another type passes through and fails
// the calling test.
std::string refusal(const picture::Graph &pattern, const picture::Graph &target, const PlacementOptions &o) {
  try {
    placeNodes(pattern, "p.gml", target, "t.gml", o);
  } catch (const InputError &error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(Placement, TakesCoordinatesFromTheNamedFeatures) {
  picture::Graph pattern = pathPattern(), target = squareTarget();
  Placement p = placeNodes(pattern, "p.gml", target, "t.gml", {});
  EXPECT_FALSE(p.laidOut);
  ASSERT_EQ(p.target.size(), 7u);
  EXPECT_EQ(p.target[4].x, 40);
  EXPECT_EQ(p.target[6].y, 10);
  EXPECT_EQ(p.pattern[1].x, 10);

  // Other features, and y growing downwards, which is flipped to upwards.
  PlacementOptions o;
  // Target node 6 has y 10, so its x becomes 10. Node 5 has kind 2, which the flip turns into -2.
  o.xFeature = "y", o.yFeature = "kind", o.featuresNamed = true, o.yDown = true;
  p = placeNodes(pattern, "p.gml", target, "t.gml", o);
  EXPECT_EQ(p.target[6].x, 10);
  EXPECT_EQ(p.target[5].y, -2);
}

TEST(Placement, RefusesNamedFeaturesThatAGraphLacksAndNonFiniteValues) {
  picture::Graph pattern = pathPattern(), target = squareTarget();
  PlacementOptions o;
  o.xFeature = "x", o.yFeature = "height", o.featuresNamed = true;
  EXPECT_EQ(refusal(pattern, target, o), "p.gml: no node feature named 'height' (its node features: kind x y)");
  // The pattern passes with x and y, so the error has to name the target. Because featuresNamed is
  // set, a missing feature is an error here and not a cue for a Graphviz layout.
  picture::Graph bare = makeGraph({}, {{}, {}}, {{0, 1}});
  o.yFeature = "y";
  EXPECT_EQ(refusal(pattern, bare, o), "t.gml: no node feature named 'x' (its nodes have no features)");

  picture::Graph far = pathPattern();
  // Values lie node by node, three features each in the order kind, x, y, so index 5 = 1 * 3 + 2
  // is the y of node 1.
  far.nodeValues[5] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(refusal(far, target, {}), "p.gml: node 1 has a coordinate ('x', 'y') that is not a finite number");
}

// Distinct means not exactly equal: points that almost coincide still pass, and so does an empty
// list.
void expectUsableLayout(const std::vector<Point> &points) {
  std::set<std::pair<double, double>> distinct;
  for (Point p : points) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    distinct.insert({p.x, p.y});
  }
  EXPECT_EQ(distinct.size(), points.size()) << "two nodes laid out on one point";
}

TEST(Placement, LaysOutBothGraphsWithGraphvizWhenEitherLacksDefaultCoordinates) {
  // Only the pattern lacks x and y, yet the target's own coordinates must be dropped too.
  picture::Graph pattern = makeGraph({"kind"}, {{1}, {2}, {1}}, {{0, 1}, {1, 2}}), target = squareTarget();
  Placement p = placeNodes(pattern, "p.gml", target, "t.gml", {});
  EXPECT_TRUE(p.laidOut);
  ASSERT_EQ(p.pattern.size(), 3u);
  ASSERT_EQ(p.target.size(), 7u);
  expectUsableLayout(p.pattern);
  expectUsableLayout(p.target);
  // Joined nodes lie closer than the ends of the path.
  auto distance = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
  EXPECT_LT(distance(p.pattern[0], p.pattern[1]), distance(p.pattern[0], p.pattern[2]));

  // The same graph gets the same layout; --layout ignores coordinates that exist.
  PlacementOptions o;
  o.layout = true;
  Placement again = placeNodes(pattern, "p.gml", target, "t.gml", o);
  EXPECT_TRUE(again.laidOut);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(again.target[i].x, p.target[i].x);
    EXPECT_EQ(again.target[i].y, p.target[i].y);
  }
}

TEST(GraphvizLayout, CopesWithEmptyGraphsLoopsAndParallelEdges) {
  EXPECT_TRUE(picture::graphvizLayout(picture::Graph{}).empty());
  picture::Graph odd = makeGraph({}, {{}, {}, {}}, {{0, 0}, {0, 1}, {1, 0}, {0, 1}});  // node 2 alone
  expectUsableLayout(picture::graphvizLayout(odd));
}

TEST(SharedScale, FitsTheLargerGraphIntoTheCanvas) {
  using picture::sharedScale;
  std::vector<Point> target{{0, 0}, {50, 10}}, pattern{{0, 0}, {10, 10}};
  EXPECT_DOUBLE_EQ(sharedScale(pattern, target), 18);  // 900 / 50 beats 560 / 10
  // The candidates are 900 / 1, 560 / 100, 900 / 50 and 560 / 10; the smallest, 5.6, lets both
  // graphs fit.
  std::vector<Point> tall{{0, 0}, {1, 100}};
  EXPECT_DOUBLE_EQ(sharedScale(tall, target), 5.6);  // the pattern decides here
  // With no extent in either direction, or no points, there is nothing to divide by, and the scale
  // is 1.
  EXPECT_DOUBLE_EQ(sharedScale({{3, 3}}, {{3, 3}, {3, 3}}), 1);
  EXPECT_DOUBLE_EQ(sharedScale({}, {}), 1);
  // Both ends are finite, but the width of 3e308 overflows a double, whose limit is about 1.8e308.
  std::vector<Point> huge{{-1.5e308, 0}, {1.5e308, 0}};
  EXPECT_THROW(sharedScale(pattern, huge), InputError);
}

}  // namespace

namespace {

TEST(LabelPlaces, LabelsSitInTheWidestOpeningBetweenANodesEdges) {
  // Pixels, y down: 0 at the left end of a horizontal path 0-1-2, 3 hanging
  // below 2, 4 alone.
  picture::Graph g = makeGraph({}, {{}, {}, {}, {}, {}}, {{0, 1}, {1, 2}, {2, 3}});
  std::vector<Point> pixels{{0, 100}, {50, 100}, {100, 100}, {100, 150}, {200, 0}};
  std::vector<picture::LabelPlace> places = picture::labelPlaces(g, pixels, 5, 10);
  EXPECT_STREQ(places[0].anchor, "end");  // left of the path's end
  EXPECT_DOUBLE_EQ(places[0].x, -5);
  EXPECT_STREQ(places[1].anchor, "middle");  // above or below the straight path, not on it
  // The openings above and below are both 180 degrees wide, so abs accepts either side, at 4.4 to
  // 13.6 pixels from the node.
  EXPECT_NEAR(std::abs(places[1].y - 100), 5 + 4, 4.6);
  EXPECT_STREQ(places[2].anchor, "start");   // the corner's open side is up and to the right
  EXPECT_LT(places[2].y, 100);
  EXPECT_STREQ(places[3].anchor, "middle");  // below the hanging end
  EXPECT_GT(places[3].y, 155);
  EXPECT_STREQ(places[4].anchor, "start");   // alone: up and to the right
  EXPECT_LT(places[4].y, 0 + 10);
}

}  // namespace
