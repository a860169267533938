/*
 * Keeps a table of the pairs or targets that recorded solutions used up, beside the set of their
 * whole node maps; add fills both and allowsMap consults both.
 */
#include "cuts.h"

#include <algorithm>

namespace kestrel {

Cuts::Cuts(int patternNodes, int targetNodes, CutKind kind) : targetNodes_(targetNodes), kind_(kind) {
  if (kind == CutKind::UsedPairs) removedPair_.assign(static_cast<std::size_t>(patternNodes) * targetNodes, 0);
  if (kind == CutKind::UsedTargets) removedTarget_.assign(targetNodes, 0);
}

void Cuts::add(const std::vector<int> &nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    int j = nodes[i];
    // A negative image uses up no pair or target, yet it still counts in the map stored below.
    if (j < 0) continue;
    if (kind_ == CutKind::UsedPairs) removedPair_[i * targetNodes_ + j] = 1;
    if (kind_ == CutKind::UsedTargets) removedTarget_[j] = 1;
  }
  maps_.insert(nodes);
}

bool Cuts::allowsMap(const std::vector<int> &nodes) const {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] >= 0 && !allows(static_cast<int>(i), nodes[i])) return false;
  return !repeats(nodes);
}

Cuts Cuts::restrictedTo(const std::vector<int> &nodes) const {
  Cuts part(static_cast<int>(nodes.size()), targetNodes_, kind_);
  part.removedTarget_ = removedTarget_;
  // Row q of the part is row nodes[q] here: with 5 targets and nodes {3, 2}, entries 15-19 go to
  // 0-4 and 10-14 to 5-9.
  if (kind_ == CutKind::UsedPairs)
    for (std::size_t q = 0; q < nodes.size(); ++q)
      std::copy_n(removedPair_.begin() + static_cast<std::ptrdiff_t>(nodes[q]) * targetNodes_, targetNodes_,
                  part.removedPair_.begin() + static_cast<std::ptrdiff_t>(q) * targetNodes_);
  return part;
}

}  // namespace kestrel
