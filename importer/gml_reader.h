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
// or a string; its `label` is the node's name, not a feature, and when every
// node of the graph has a distinct label the labels are the identifiers (as
// networkx reads them), else the ids are. An edge's `id`, or its `key` in a
// multigraph, is its identifier. Refused with ImportError: syntax errors,
// NaN and infinite values, nested lists in nodes or edges, a key given twice
// on one node or edge (networkx's way of writing a list), a node without id,
// an edge without source or target.
std::vector<ImportedGraph> readGml(const std::string &file, std::string_view text);

}  // namespace graphimport
