// Graph files are read by the converter's reading library, exactly as the
// converter reads them; this file turns its records into the picture's graph.
#include "graph_files.h"

#include <cstdio>

#include "graph_reader.h"

namespace picture {
namespace {

// The reader's message as one line: "ERROR: " and line breaks dropped.
std::string oneLine(const std::string &message) {
  std::string line;
  for (char c : message) {
    if (c == '\n' || c == '\r') {
      // A break becomes a space unless one is already there or the line is still empty, so "\r\n"
      // leaves a single space: "ERROR: bad\r\nfile\n" ends as "bad file".
      if (!line.empty() && line.back() != ' ') line += ' ';
      continue;
    }
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Leading spaces go first, because the prefix is looked for at the very start.
  std::size_t start = line.find_first_not_of(' ');
  line = start == std::string::npos ? "" : line.substr(start);
  if (line.rfind("ERROR: ", 0) == 0) line.erase(0, 7);
  return line;
}

}  // namespace

// Inside this namespace Graph is the picture's type, and ::Graph is the reading library's.
Graph loadGraph(const std::string &path) {
  ::Graph records;
  try {
    // Messages the reader passes here go to standard error and do not stop the reading. A
    // ConversionError does, and is turned into the InputError that callers expect.
    GraphReader reader([&](std::string_view text) {
      std::fprintf(stderr, "draw-matches: %s: %s\n", path.c_str(), oneLine(std::string(text)).c_str());
    });
    records = reader.readGraph(path);
  } catch (const ConversionError &error) {
    throw InputError(path + ": " + oneLine(error.message()));
  }

  Graph graph;
  graph.nodeFeatureNames = records.nodeFeatureNames;
  graph.nodeCount = records.nodes.size();
  graph.nodeValues.reserve(graph.nodeCount * graph.nodeFeatureNames.size());
  for (const Node &node : records.nodes) {
    // nodeValues is one flat array, so each node must supply exactly as many values as there are
    // names. With 2 features, node 3 starts at index 6; one short node would shift the values of
    // all nodes after it.
    if (node.features.size() != graph.nodeFeatureNames.size())
      throw InputError(path + ": a node carries " + std::to_string(node.features.size()) + " features, the first " +
                       std::to_string(graph.nodeFeatureNames.size()));
    graph.nodeValues.insert(graph.nodeValues.end(), node.features.begin(), node.features.end());
  }
  graph.edges.reserve(records.edges.size());
  for (std::size_t e = 0; e < records.edges.size(); ++e) {
    const Edge &edge = records.edges[e];
    // The edges are stored by position, not by the identifiers in the file, which appear in the
    // error message alone. The range is checked here so that the stored ends can index arrays of
    // nodes directly.
    const int source = records.sourcePosition(e), target = records.targetPosition(e);
    int nodes = static_cast<int>(graph.nodeCount);
    if (source < 0 || source >= nodes || target < 0 || target >= nodes)
      throw InputError(path + ": the edge from node " + std::to_string(edge.source) + " to node " +
                       std::to_string(edge.target) + " names a node the file does not have");
    graph.edges.emplace_back(source, target);
  }
  return graph;
}

}  // namespace picture
