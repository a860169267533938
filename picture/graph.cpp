/*
 * Finds a node feature's position by a linear search, with nullopt when no name matches.
 */
#include "graph.h"

namespace picture {

std::optional<std::size_t> Graph::nodeFeatureIndex(std::string_view name) const {
  for (std::size_t f = 0; f < nodeFeatureNames.size(); ++f)
    if (nodeFeatureNames[f] == name) return f;
  return std::nullopt;
}

}  // namespace picture
