// A layout of a graph without coordinates, from Graphviz's neato.
#pragma once

#include <stdexcept>
#include <vector>

#include "graph.h"
#include "placement.h"

namespace picture {

// Graphviz could not lay the graph out (a missing plugin, for instance).
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One point per node, in points (1/72 inch), y growing upwards. The same
// graph always gets the same layout.
std::vector<Point> graphvizLayout(const Graph &graph);

}  // namespace picture
