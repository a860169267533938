// What earlier solutions forbid to later ones.
#pragma once

#include <set>
#include <vector>

namespace kestrel {

enum class CutKind { SameNodeMap = 1, UsedPairs = 2, UsedTargets = 3 };

class Cuts {
 public:
  Cuts(int patternNodes, int targetNodes, CutKind kind);

  // Records the node map of a solution. Whatever the kind, that exact map
  // may not come back; kind 2 also removes its (node, image) pairs, kind 3
  // its image nodes.
  void add(const std::vector<int> &nodes);

  // Whether pattern node i may still go to target node j.
  bool allows(int i, int j) const {
    if (kind_ == CutKind::UsedPairs) return !removedPair_[static_cast<std::size_t>(i) * targetNodes_ + j];
    if (kind_ == CutKind::UsedTargets) return !removedTarget_[j];
    return true;
  }
  // How many solutions were recorded.
  std::size_t count() const { return maps_.size(); }
  // Whether this node map was already reported.
  bool repeats(const std::vector<int> &nodes) const { return maps_.count(nodes) != 0; }
  // Whether a matching with this node map may still be reported.
  bool allowsMap(const std::vector<int> &nodes) const;
  // What these cuts forbid to the pattern nodes `nodes` alone, renumbered
  // 0, 1, ... in that order: the same pairs or target nodes, but no node
  // map (a part of the pattern may repeat a part of an earlier solution).
  Cuts restrictedTo(const std::vector<int> &nodes) const;

 private:
  int targetNodes_;
  CutKind kind_;
  std::vector<char> removedPair_;
  std::vector<char> removedTarget_;
  std::set<std::vector<int>> maps_;
};

}  // namespace kestrel
