/*
 * Makes one label per node, in node order, so that a label's index is the node's index; map
 * identifiers are cleaned of control characters on the way.
 */
#include "node_labels.h"

namespace picture {
namespace {

std::string printable(const std::string &id) {
  std::string out;
  for (char c : id) {
    // Without the cast, bytes from 0x80 up could be negative and count as control characters,
    // which would break UTF-8 identifiers.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f)
      out += "\xef\xbf\xbd";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> positionLabels(std::size_t count) {
  std::vector<std::string> labels;
  labels.reserve(count);
  for (std::size_t i = 0; i < count; ++i) labels.push_back(std::to_string(i));
  return labels;
}

std::vector<std::string> mapLabels(const idmap::IdMap &map, const std::string &mapName, const Graph &graph,
                                   const std::string &graphName) {
  // Equal counts are what ties a map to its graph here; the order is taken on trust.
  if (map.nodes.size() != graph.nodeCount)
    throw InputError(mapName + ": the map lists " + std::to_string(map.nodes.size()) + " nodes, but " + graphName +
                     " has " + std::to_string(graph.nodeCount));
  if (map.edges.size() != graph.edges.size())
    throw InputError(mapName + ": the map lists " + std::to_string(map.edges.size()) + " edges, but " + graphName +
                     " has " + std::to_string(graph.edges.size()));
  std::vector<std::string> labels;
  labels.reserve(map.nodes.size());
  for (const std::string &id : map.nodes) labels.push_back(printable(id));
  return labels;
}

}  // namespace picture
