/*
 * Writes a graph with its laid-out feature values as text, and builds the matching table of
 * original identifiers. Both walk nodes and edges in the graph's own order, so position i in one
 * belongs to position i in the other; reordering only one would break the mapping.
 */
#include "graph_writer.h"

#include <unordered_map>

#include "number_format.h"

namespace graphimport {

namespace {

// Flattens the columns into feature order. The pointers lead into the layout, which must outlive
// them.
std::vector<const std::string *> namesOf(const SideLayout &side) {
  std::vector<const std::string *> names;
  for (const Column &column : side.columns)
    for (const std::string &name : column.featureNames) names.push_back(&name);
  return names;
}

void writeFeatures(std::ostream &out, const std::vector<const std::string *> &names, const double *values) {
  for (std::size_t k = 0; k < names.size(); ++k) out << ' ' << *names[k] << ' ' << graphFileNumber(values[k]);
}

}  // namespace

void writeGraphFile(std::ostream &out, const ImportedGraph &graph, const FeatureLayout &layout,
                    const GraphValues &values) {
  std::vector<const std::string *> nodeNames = namesOf(layout.nodes), edgeNames = namesOf(layout.edges);
  std::unordered_map<std::string_view, std::size_t> position;
  out << "graph [\n  directed " << (graph.directed ? 1 : 0) << '\n';
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    // The keys are views of the nodes' ids, so the graph must stay unchanged while writing.
    position.emplace(graph.nodes[i].id, i);
    out << "  node [ id " << i;
    // Values lie row by row: with 3 features, node 2 starts at index 6.
    writeFeatures(out, nodeNames, values.nodes.data() + i * nodeNames.size());
    out << " ]\n";
  }
  for (std::size_t j = 0; j < graph.edges.size(); ++j) {
    const Element &edge = graph.edges[j];
    // An end that names no node makes `at` throw std::out_of_range.
    out << "  edge [ source " << position.at(edge.source) << " target " << position.at(edge.target);
    writeFeatures(out, edgeNames, values.edges.data() + j * edgeNames.size());
    out << " ]\n";
  }
  out << "]\n";
}

idmap::IdMap idMapOf(const ImportedGraph &graph) {
  idmap::IdMap map;
  map.input = graph.file;
  map.directed = graph.directed;
  for (const Element &node : graph.nodes) map.nodes.push_back(node.id);
  for (const Element &edge : graph.edges) map.edges.push_back({edge.edgeId, edge.source, edge.target});
  return map;
}

}  // namespace graphimport
