// The matching a search is building: which pattern nodes are placed and
// where, the edges decided so far, and the cost they add up to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "problem.h"

namespace kestrel {

// Image of a pattern node that the search has not decided yet (a deleted
// node has image -1).
constexpr int kUnplaced = -2;

// Told whenever a pattern node's standing changes: placed, taken back, or
// its first placed neighbour came or its last one went.
class PlacementObserver {
 public:
  virtual void standingChanged(int i) = 0;

 protected:
  ~PlacementObserver() = default;
};

class PartialMatching {
 public:
  explicit PartialMatching(const Problem &problem);
  // Observers follow this very object.
  PartialMatching(const PartialMatching &) = delete;
  PartialMatching &operator=(const PartialMatching &) = delete;

  // Places pattern node i onto target node j (or deletes it when j < 0),
  // adding `added` to the cost, and maps the edges to placed neighbours.
  void place(int i, int j, double added);
  // Takes node i back; `costBefore` and `magnitudeBefore` are the cost and
  // its magnitude before it was placed.
  void unplace(int i, double costBefore, double magnitudeBefore);

  bool isPlaced(int i) const { return image[i] != kUnplaced; }
  // Unplaced with no placed neighbour.
  bool isIdle(int i) const { return image[i] == kUnplaced && placedNeighbours[i] == 0; }
  // The unplaced nodes with a placed neighbour, in no particular order.
  const std::vector<int> &frontier() const { return frontier_; }
  // Adds an observer (it must outlive this matching's changes).
  void observe(PlacementObserver *observer) { observers_.push_back(observer); }
  // Whether some target edge (or covered node) that must be covered is
  // still left uncovered by the complete map.
  bool coversEverythingRequired() const;

  std::vector<int> image;      // target node of each pattern node, -1 deleted, kUnplaced
  std::vector<int> edgeImage;  // target edge of each pattern edge, -1 deleted or undecided
  std::vector<char> targetUsed;
  std::vector<int> placedNeighbours;  // per pattern node: how many neighbours are placed
  int usedTargets = 0;
  int placedCount = 0;
  int mustCoverUsed = 0;  // target nodes that must be covered and are
  double cost = 0;        // of the placed nodes and the decided edges
  double costMagnitude = 0;  // sum of the magnitudes of the amounts added to it
  // When the surroundings last changed, for what is worked out from them and
  // kept: every place and unplace takes the next tick of `clock`, and stamps
  // it on the pattern neighbours of the node (their placed neighbours
  // changed) and on the target neighbours of its image (their free
  // neighbours changed). A value worked out at tick t still holds while the
  // stamps it read are at most t.
  std::uint64_t clock = 0;
  std::vector<std::uint64_t> nearNodeChanged, nearTargetChanged;

 private:
  void decideGroup(const PatternGroup &g, int x, int y);
  void stampAround(int i, int j);
  void joinFrontier(int i);
  void leaveFrontier(int i);
  void changed(int i) {
    for (PlacementObserver *o : observers_) o->standingChanged(i);
  }

  const Problem &problem_;
  std::vector<int> frontier_;
  std::vector<int> frontierSlot_;  // position in frontier_, or -1
  std::vector<PlacementObserver *> observers_;
  std::vector<int> groupChoice_;  // scratch of decideGroup
};

// Marks on target nodes, renewed in O(1): a node is marked when its mark
// equals the current round.
class TargetMarks {
 public:
  explicit TargetMarks(int targetNodes) : marks_(targetNodes, 0) {}
  // Starts a new round; after the counter wraps, old marks are cleared so
  // none can pass for the new round.
  void next() {
    if (++round_ == 0) {
      std::fill(marks_.begin(), marks_.end(), 0u);
      round_ = 1;
    }
  }
  void mark(int j) { marks_[j] = round_; }
  bool marked(int j) const { return marks_[j] == round_; }
  // Marks j and tells whether it was unmarked before.
  bool markNew(int j) {
    if (marks_[j] == round_) return false;
    marks_[j] = round_;
    return true;
  }

 private:
  std::vector<std::uint32_t> marks_;
  std::uint32_t round_ = 0;
};

}  // namespace kestrel
