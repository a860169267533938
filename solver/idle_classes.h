// Pattern nodes that the choice of the next node cannot tell apart: with no
// placed neighbour, two nodes with the same options at the same costs (and
// the same degree) count the same options under any limit, so the choice
// only ever needs the lowest unplaced node of each class. Many isolated
// nodes of the same kind make one class, and the choice costs one look
// instead of one per node.
#pragma once

#include <vector>

namespace kestrel {

class IdleClasses {
 public:
  // classOf[i] numbers the class of node i, 0..classCount-1; present[i]
  // tells whether node i is unplaced.
  void build(const std::vector<int> &classOf, int classCount, const std::vector<char> &present);
  void setPresent(int i, bool present);
  int classCount() const { return static_cast<int>(first_.size()) - 1; }
  // The lowest present node of class c, or -1.
  int lowest(int c) const;

 private:
  int firstPresent(int lo, int hi) const;

  std::vector<int> members_;   // nodes by class, then by index
  std::vector<int> first_;     // each class's slice of members_
  std::vector<int> position_;  // of each node in members_
  int width_ = 1;
  std::vector<int> present_;   // count tree over members_: leaves from width_
};

}  // namespace kestrel
