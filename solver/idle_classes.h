// Pattern nodes that the bounds and the choice of the next node cannot tell
// apart while they are idle (unplaced, no placed neighbour): two nodes with
// the same options at the same costs (and the same degree) count alike in
// every bound and in the choice under any limit, so both need only the
// lowest idle node of each class and how many there are. Many isolated
// nodes of the same kind make one class, and a search node costs one look
// at it instead of one per node.
#pragma once

#include <vector>

namespace kestrel {

// Below this many idle nodes, looking at each is as cheap.
constexpr int kIdleClassesFrom = 64;

class IdleClasses {
 public:
  // classOf[i] numbers the class of node i, 0..classCount-1; present[i]
  // tells whether node i is idle.
  void build(const std::vector<int> &classOf, int classCount, const std::vector<char> &present);
  void setPresent(int i, bool present);
  int classCount() const { return static_cast<int>(first_.size()) - 1; }
  // The lowest present node of class c, or -1.
  int lowest(int c) const;
  // How many nodes of class c are present.
  int presentCount(int c) const { return count_[c]; }

 private:
  int firstPresent(int lo, int hi) const;

  std::vector<int> members_;   // nodes by class, then by index
  std::vector<int> first_;     // each class's slice of members_
  std::vector<int> position_;  // of each node in members_
  std::vector<int> classOf_;
  std::vector<int> count_;     // present nodes per class
  int width_ = 1;
  std::vector<int> present_;   // count tree over members_: leaves from width_
};

}  // namespace kestrel
