// GraphML files (networkx, igraph, yEd and others).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imported_graph.h"

namespace graphimport {

// Every <graph> of a <graphml> document, in file order. Attributes come from
// <data> elements through their declared <key> (attr.name, attr.type: int,
// long, float, double, boolean, string); a key's <default> fills the elements
// that lack the attribute. Keys of a yfiles.type (drawing information) and
// graph-level data are left out and noted. Refused with ImportError: a file
// that is not well-formed GraphML, undeclared keys, data with nested
// elements, graphs nested in nodes, hyperedges, and graphs with both directed
// and undirected edges.
std::vector<ImportedGraph> readGraphml(const std::string &file, std::string_view text);

}  // namespace graphimport
