// The graph file that the converter reads, and the map file beside it.
#pragma once

#include <ostream>

#include "feature_layout.h"
#include "id_map.h"
#include "imported_graph.h"

namespace graphimport {

// The graph file: `directed 1` or `directed 0`, then the nodes numbered 0,
// 1, ... in the order of the input, then the edges with their ends' numbers,
// each followed by its features in the layout's order. Every number reads
// back as exactly the double it was.
void writeGraphFile(std::ostream &out, const ImportedGraph &graph, const FeatureLayout &layout,
                    const GraphValues &values);

// The map from the graph file's positions back to the input's identifiers.
idmap::IdMap idMapOf(const ImportedGraph &graph);

}  // namespace graphimport
