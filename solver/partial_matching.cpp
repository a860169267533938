/*
 * Places and takes back single pattern nodes, keeping the images, the decided edges, the cover
 * counts and the frontier in step. Both directions stamp the surroundings first and then adjust
 * the neighbours' counts; a count passing between 0 and 1 moves an unplaced neighbour into or out
 * of the frontier and tells the observers. The cost is restored from figures the caller saved, so
 * nodes must be taken back in the reverse order of their placing.
 */
#include "partial_matching.h"

#include <cmath>

namespace kestrel {

PartialMatching::PartialMatching(const Problem &problem)
    : image(problem.n1, kUnplaced),
      edgeImage(problem.e1, -1),
      targetUsed(problem.n2, 0),
      placedNeighbours(problem.n1, 0),
      nearNodeChanged(problem.n1, 0),
      nearTargetChanged(problem.n2, 0),
      problem_(problem),
      frontierSlot_(problem.n1, -1) {
  groupChoice_.reserve(16);
}

void PartialMatching::joinFrontier(int i) {
  frontierSlot_[i] = static_cast<int>(frontier_.size());
  frontier_.push_back(i);
}

// Removes in O(1) by moving the last entry into the gap: taking 4 out of {4, 7, 9} leaves {9, 7},
// with slot 0 for node 9. The slot of i is cleared last because i may itself be the last entry,
// whose slot was just rewritten.
void PartialMatching::leaveFrontier(int i) {
  const int slot = frontierSlot_[i];
  if (slot < 0) return;
  const int last = frontier_.back();
  frontier_[slot] = last;
  frontierSlot_[last] = slot;
  frontier_.pop_back();
  frontierSlot_[i] = -1;
}

void PartialMatching::stampAround(int i, int j) {
  const std::uint64_t tick = ++clock;
  for (int a : problem_.neighbours[i]) nearNodeChanged[a] = tick;
  if (j >= 0)
    for (int y : problem_.targetNeighbours[j]) nearTargetChanged[y] = tick;
}

void PartialMatching::place(int i, int j, double added) {
  const Problem &p = problem_;
  stampAround(i, j);
  leaveFrontier(i);
  image[i] = j;
  if (j >= 0) {
    targetUsed[j] = 1;
    ++usedTargets;
    if (p.mustCoverNode[j]) ++mustCoverUsed;
  }
  cost += added;
  costMagnitude += std::fabs(added);
  ++placedCount;
  changed(i);
  for (int a : p.neighbours[i])
    if (++placedNeighbours[a] == 1 && image[a] == kUnplaced) {
      joinFrontier(a);
      changed(a);
    }
  // A group whose other end is unplaced waits until that end is placed. The images are passed in
  // the order u, v, since in a directed problem the edges from x to y differ from those back.
  for (int gi : p.nodeGroups[i]) {
    const PatternGroup &g = p.groups[gi];
    int img = image[otherEnd(g, i)];
    if (img == kUnplaced) continue;
    decideGroup(g, g.u == i ? j : img, g.u == i ? img : j);
  }
  if (p.loopGroup[i] >= 0) decideGroup(p.groups[p.loopGroup[i]], j, j);
}

void PartialMatching::decideGroup(const PatternGroup &g, int x, int y) {
  if (x < 0 || y < 0) {
    for (int k : g.edges) edgeImage[k] = -1;
    return;
  }
  groupChoice_.assign(g.edges.size(), -1);
  // Only the choice is used here; the group's cost must already be part of the `added` given to
  // place.
  groupCost(problem_, g, x, y, &groupChoice_);
  for (std::size_t r = 0; r < g.edges.size(); ++r) edgeImage[g.edges[r]] = groupChoice_[r];
}

void PartialMatching::unplace(int i, double costBefore, double magnitudeBefore) {
  const Problem &p = problem_;
  int j = image[i];
  stampAround(i, j);
  for (int gi : p.nodeGroups[i])
    for (int k : p.groups[gi].edges) edgeImage[k] = -1;
  if (p.loopGroup[i] >= 0)
    for (int k : p.groups[p.loopGroup[i]].edges) edgeImage[k] = -1;
  for (int a : p.neighbours[i])
    if (--placedNeighbours[a] == 0 && image[a] == kUnplaced) {
      leaveFrontier(a);
      changed(a);
    }
  --placedCount;
  // Restored, not subtracted: adding and then subtracting the same amount can leave a rounding
  // error behind.
  cost = costBefore;
  costMagnitude = magnitudeBefore;
  if (j >= 0) {
    targetUsed[j] = 0;
    --usedTargets;
    if (p.mustCoverNode[j]) --mustCoverUsed;
  }
  image[i] = kUnplaced;
  if (placedNeighbours[i] > 0) joinFrontier(i);
  changed(i);
}

bool PartialMatching::coversEverythingRequired() const {
  const Problem &p = problem_;
  if (mustCoverUsed < p.mustCoverNodeCount) return false;
  if (p.mustCoverEdgeCount > 0) {
    int covered = 0;
    for (int l : edgeImage)
      if (l >= 0 && p.mustCoverEdge[l]) ++covered;
    if (covered < p.mustCoverEdgeCount) return false;
  }
  return true;
}

}  // namespace kestrel
