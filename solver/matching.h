// A matching: the image of every pattern node and edge, -1 where deleted.
#pragma once

#include <vector>

namespace kestrel {

struct Matching {
  std::vector<int> nodes;  // target node of each pattern node, or -1
  std::vector<int> edges;  // target edge of each pattern edge, or -1

  bool operator==(const Matching &) const = default;
};

}  // namespace kestrel
