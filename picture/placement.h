// Where the nodes of the pattern and the target are drawn: from two node
// features (the drawing's own coordinates), or laid out by Graphviz for
// graphs that carry none.
#pragma once

#include <string>
#include <vector>

#include "graph.h"

namespace picture {

// A node's place in drawing units, y growing upwards.
struct Point {
  double x = 0;
  double y = 0;
};

struct PlacementOptions {
  std::string xFeature = "x";
  std::string yFeature = "y";
  bool featuresNamed = false;  // named on the command line: a graph without them is refused
  bool layout = false;         // ignore coordinates, lay out both graphs
  bool yDown = false;          // the features' y grows downwards (image coordinates)
};

struct Placement {
  std::vector<Point> pattern;
  std::vector<Point> target;
  bool laidOut = false;  // by Graphviz rather than from the features
};

// Both graphs from the features when both carry them; otherwise both laid out
// by Graphviz, so that their shared scale still means something. Features
// named explicitly must exist (InputError naming the graph otherwise), and
// their values must be finite.
Placement placeNodes(const Graph &pattern, const std::string &patternName, const Graph &target,
                     const std::string &targetName, const PlacementOptions &options);

}  // namespace picture
