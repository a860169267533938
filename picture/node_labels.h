// The text each node is labelled with: its position in the graph file, or
// with the importer's map file its original identifier.
#pragma once

#include <string>
#include <vector>

#include "graph.h"
#include "id_map.h"

namespace picture {

// "0", "1", ... one per node.
std::vector<std::string> positionLabels(std::size_t count);

// The map's node identifiers. The map must list as many nodes and edges as
// the graph has (InputError naming the map file otherwise). Characters that
// XML cannot hold (control characters) are shown as U+FFFD.
std::vector<std::string> mapLabels(const idmap::IdMap &map, const std::string &mapName, const Graph &graph,
                                   const std::string &graphName);

}  // namespace picture
