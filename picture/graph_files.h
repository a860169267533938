// Graph files read for a picture.
#pragma once

#include <string>

#include "graph.h"

namespace picture {

// The graph in a graph file, nodes and edges in file order, edge ends as node
// positions. Throws InputError naming the file when it cannot be read.
Graph loadGraph(const std::string &path);

}  // namespace picture
