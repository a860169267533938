// The map file that ties a graph file's node and edge positions back to the
// identifiers of the file it was imported from.
//
// A map file is one JSON object:
//
//   {"format": "graph-id-map", "version": 1, "input": "molecule.gxl",
//    "directed": false,
//    "nodes": ["_0", "_1", "_2"],
//    "edges": [{"id": null, "source": "_0", "target": "_1"},
//              {"id": "e7", "source": "_1", "target": "_2"}]}
//
// `nodes[i]` is the original identifier of the node at position i of the
// graph file, `edges[j]` the origin of the edge at position j. Identifiers
// are strings whatever their type in the original file (GML's integer ids are
// written as their decimal text).
#pragma once

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace idmap {

struct EdgeOrigin {
  std::optional<std::string> id;  // absent when the original edge had none
  std::string source;
  std::string target;
};

struct IdMap {
  std::string input;  // the file the graph was imported from, as given
  bool directed = false;
  std::vector<std::string> nodes;
  std::vector<EdgeOrigin> edges;
};

// A map file that cannot be read or is not a valid map. what() is one line,
// starting with the file name: "FILE: message".
class IdMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and checks a map file: the format and version, distinct node
// identifiers, edge ends that name a listed node. Throws IdMapError.
IdMap readIdMap(const std::string &path);
// The same for a text already in memory; `name` stands for the file in messages.
IdMap parseIdMap(std::string_view text, const std::string &name);

// The map as one JSON object followed by a line feed.
void writeIdMap(std::ostream &out, const IdMap &map);

}  // namespace idmap
