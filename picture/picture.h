// One SVG picture: the target drawn in grey, each solution's image over it in
// its own colour (matched nodes, the target edges its pattern edges map onto,
// the other target edges between its nodes dashed, an outline with the rank
// and cost), a legend, and beside the target one copy of the pattern per
// solution at the same scale, its deleted nodes and edges marked.
//
// Image coordinates: x to the right, y downwards; drawing coordinates (y
// upwards) are flipped. Better solutions are drawn on top; where solutions
// share a node or edge, the later ones are drawn wider underneath so that
// every colour stays visible.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "graph.h"
#include "placement.h"
#include "solutions.h"

namespace picture {

struct Drawing {
  const Graph &pattern;
  const Graph &target;
  const Placement &placement;
  const std::vector<std::string> &patternLabels;  // one per node
  const std::vector<std::string> &targetLabels;
  std::string title;                     // first line, e.g. "where p.gml was found in t.gml"
  std::string note;                      // second line, e.g. how the nodes were placed
  std::vector<const Solution *> solutions;  // checked against the graphs, best first
  std::size_t firstColour = 0;              // palette index of solutions[0]
};

// Canvas sizes, in pixels, that the scale aims at.
inline constexpr double kDrawingWidth = 900;
inline constexpr double kDrawingHeight = 560;

// The scale (pixels per drawing unit) shared by the target and the pattern:
// the largest at which each fits kDrawingWidth by kDrawingHeight. 1 when
// every node of both sits on one point. InputError when the coordinates
// span more than a double holds.
double sharedScale(const std::vector<Point> &pattern, const std::vector<Point> &target);

// The picture as a standalone SVG document.
std::string svgPicture(const Drawing &drawing);

}  // namespace picture
