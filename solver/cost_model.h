// The cost model as the converter writes it: two graphs with their creation
// costs and the node and edge distance matrices between them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct GraphCosts {
  std::vector<double> nodeCost;  // creation cost of each node, by position
  std::vector<int> edgeSource;   // node position of each edge's first end
  std::vector<int> edgeTarget;   // node position of each edge's second end
  std::vector<double> edgeCost;  // creation cost of each edge, by position

  int nodeCount() const { return static_cast<int>(nodeCost.size()); }
  int edgeCount() const { return static_cast<int>(edgeCost.size()); }
};

struct CostModel {
  GraphCosts pattern;
  GraphCosts target;
  std::vector<double> nodeDistance;  // pattern nodes x target nodes, row-major
  std::vector<double> edgeDistance;  // pattern edges x target edges, row-major

  double nodeDist(int i, int j) const {
    return nodeDistance[static_cast<std::size_t>(i) * target.nodeCount() + j];
  }
  double edgeDist(int k, int l) const {
    return edgeDistance[static_cast<std::size_t>(k) * target.edgeCount() + l];
  }
};

// A malformed or inconsistent cost model; what() names the line.
class ModelError : public std::runtime_error {
 public:
  ModelError(long line, const std::string &what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
  long line() const { return line_; }

 private:
  long line_;
};

// One figure of the text as "%lf" writes it ("inf" too). Returns an empty
// string and sets `out` on success, else the reason for the rejection (NaN,
// -inf, not in that form).
const char *parseFigure(std::string_view text, double &out);

// Parses the complete cost-model text. Accepts exactly the converter's output
// (figures in "%lf" form, +inf allowed); throws ModelError otherwise.
CostModel parseCostModel(std::string_view text);

}  // namespace kestrel
