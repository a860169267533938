// GXL files (the IAM graph database and others).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imported_graph.h"

namespace graphimport {

// Every <graph> of a <gxl> document, in file order. Typed values: <int>,
// <float>, <string>, <bool>, <enum> (tag names compared without regard to
// case, so <Integer> and <String> of the IAM files are read too). Refused
// with ImportError: a file that is not well-formed GXL, a node without id,
// an edge without from or to, list-valued attributes (<seq>, <set>, <bag>,
// <tup>), locators, graphs nested in nodes or edges, hyperedges (<rel>), and
// graphs with both directed and undirected edges.
std::vector<ImportedGraph> readGxl(const std::string &file, std::string_view text);

}  // namespace graphimport
