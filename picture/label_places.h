// Where node labels go: beside their node, in the widest opening between its
// edges, so that a label crosses as few lines of the drawing as possible.
#pragma once

#include <vector>

#include "graph.h"
#include "placement.h"

namespace picture {

struct LabelPlace {
  double x = 0;  // the text's anchor point and baseline, in pixels
  double y = 0;
  const char *anchor = "start";  // SVG text-anchor: start, middle or end
};

// One place per node, `gap` pixels from the node at `pixels[i]` (image
// coordinates, y down), for text `size` pixels high. Nodes without edges get
// theirs above and to the right.
std::vector<LabelPlace> labelPlaces(const Graph &graph, const std::vector<Point> &pixels, double gap, double size);

}  // namespace picture
