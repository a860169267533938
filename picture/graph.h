// The two graphs a picture shows: node feature values by name, edges by the
// positions of their end nodes. Solutions name nodes and edges by position
// (0-based, file order), so the vectors keep the order of the graph file.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace picture {

struct Graph {
  std::vector<std::string> nodeFeatureNames;  // by feature position
  std::vector<double> nodeValues;             // node i's features start at i * nodeFeatureNames.size()
  std::size_t nodeCount = 0;
  std::vector<std::pair<int, int>> edges;     // source and target node positions

  double nodeFeature(std::size_t node, std::size_t feature) const {
    return nodeValues[node * nodeFeatureNames.size() + feature];
  }
  // The position of the first node feature called `name`.
  std::optional<std::size_t> nodeFeatureIndex(std::string_view name) const;
};

// Input that cannot be drawn: a graph, solution or map file that is malformed
// or does not fit the rest. what() is one line naming the file.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace picture
