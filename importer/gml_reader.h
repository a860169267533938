// GML files as networkx and igraph write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imported_graph.h"

namespace graphimport {

// Every top-level `graph [ ... ]` block, in file order. Keys and values as
// GML defines them: integers, reals in any decimal form (".5", "1.E-05",
// "1e3"), quoted strings (character entities such as "&#233;" and "&amp;"
// decoded), and lists in brackets; `#` starts a comment to the end of the
// line. `directed 1` makes the graph directed. A node's `id` may be a number
// or a string. When every node of the graph has a `label` and no two share
// one, the labels identify the nodes (networkx writes its node names so);
// else the same with `name` (igraph's node names); else the ids do. A label
// or name that does not identify the nodes is an attribute. An edge's `id`,
// or its `key` in a multigraph, is its identifier. Refused with ImportError: syntax errors,
// NaN and infinite values, nested lists in nodes or edges, a key given twice
// on one node or edge (networkx's way of writing a list), a node without id,
// an edge without source or target.
std::vector<ImportedGraph> readGml(const std::string &file, std::string_view text);

}  // namespace graphimport
