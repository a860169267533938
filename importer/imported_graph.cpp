#include "imported_graph.h"

#include <unordered_set>

namespace graphimport {

void addAttribute(Element &element, const std::string &file, std::string name, AttributeValue value) {
  for (const Attribute &attribute : element.attributes)
    if (attribute.name == name)
      throw ImportError(file, value.line ? value.line : element.line,
                        "attribute " + name + " given twice on one element (list-valued attributes are not supported)");
  element.attributes.push_back({std::move(name), std::move(value)});
}

void checkEndpoints(const ImportedGraph &graph) {
  std::unordered_set<std::string> ids;
  for (const Element &node : graph.nodes)
    if (!ids.insert(node.id).second) throw ImportError(graph.file, node.line, "node identifier \"" + node.id + "\" given twice");
  for (const Element &edge : graph.edges)
    for (const std::string *end : {&edge.source, &edge.target})
      if (!ids.count(*end)) throw ImportError(graph.file, edge.line, "edge end \"" + *end + "\" names no node of the graph");
}

}  // namespace graphimport
