// Pairs (pattern node, target node) that no matching of finite cost can
// use. Only pattern edges that may not be deleted (+inf creation cost) give
// such reasoning: when i goes to j, each neighbour a that i shares such an
// edge with must be placed too (deleting a would delete the edge), onto a
// target neighbour of j joined to it by enough target edges, and distinct
// neighbours onto distinct targets. Nothing here looks at finite costs, so
// the pairs it removes are impossible under any cost limit.
#pragma once

#include <bit>
#include <cstddef>
#include <vector>

#include "partial_matching.h"
#include "problem.h"

namespace kestrel {

class PairFilter {
 public:
  explicit PairFilter(const Problem &problem);

  // Whether the rule above, starting from the pairs of finite substitution
  // cost (with the short cycles, without what only the search's checks
  // use), leaves some pattern node with undeletable edges no pair: then no
  // matching of finite cost exists. (Far cheaper than the set-up of a
  // search: the parts of a split by deletions are asked this first, and
  // most of them end here.)
  static bool rulesOutEverything(const Problem &problem);

  // Whether some pattern node has an edge that may not be deleted: without
  // one the filter removes nothing.
  bool active() const { return active_; }

  // `allowed` holds n1 x n2 flags, row-major; clears every pair that the
  // rule above rules out, repeated until nothing changes, since each removal
  // can rule out pairs of the neighbours. Returns true where that leaves a
  // pattern node with undeletable edges no pair (it can then be neither
  // placed nor deleted): every pair is then cleared.
  bool filter(std::vector<char> &allowed);

  // During the search: whether placing i onto free target j can still be
  // part of a matching of finite cost: the unplaced neighbours it forces can
  // go to distinct free target neighbours of j among their allowed pairs,
  // and j lies close enough to the images of the placed nodes that i is
  // joined to by short paths of undeletable edges (such a path maps onto a
  // walk of the same length, so the images are at most that far apart).
  bool placementFits(int i, int j, const PartialMatching &state, const std::vector<char> &allowed);

  // Target distances from target node x (n2 entries, kFar beyond
  // `radius`, out to which they are measured: up to kReach, less where the
  // ball grows large), kept until many other nodes' distances have been
  // asked for; nullptr where the filter keeps no distances.
  const unsigned char *targetDistances(int x, int &radius) {
    if (distance_.empty()) return nullptr;
    const int b = distancesFrom(x);
    radius = radius_[b];
    return distance_.data() + static_cast<std::size_t>(b) * problem_.n2;
  }
  static constexpr unsigned char kFar = 255;

  // Whether pattern node i hangs in a tree off the cycles of undeletable
  // edges (peeling nodes with one such neighbour left reaches it). Such
  // nodes rarely decide whether a matching exists, so the search places the
  // nodes on and between cycles first and fails there early.
  bool hanging(int i) const { return active_ && hanging_[i]; }

  // Nodes of the shortest simple cycle of undeletable edges through pattern
  // node i, up to kCycle; kCycle + 1 where there is none that short.
  int shortestCycle(int i) const {
    return patternCycles_.empty() || patternCycles_[i] == 0 ? kCycle + 1 : std::countr_zero(patternCycles_[i]);
  }

 private:
  // A neighbour that i shares undeletable edges with, and how many of them
  // leave i (out) and enter i (in); undirected, all count as out.
  struct Need {
    int neighbour;
    int out;
    int in;
  };

  // A pattern node at distance 2..kReach from another along undeletable
  // edges.
  struct Near {
    int node;
    int distance;
  };
  static constexpr int kReach = 6;
  // `search`: for a search (also the trees, the pattern and the target
  // distances); else only the needs and the short cycles, for
  // rulesOutEverything.
  PairFilter(const Problem &problem, bool search);

  // Lengths of short cycles (bit k: a simple cycle of k nodes, 3 <= k <=
  // kCycle) through pattern node i along undeletable edges: such a cycle
  // maps onto a simple cycle of as many target nodes through i's image.
  static constexpr int kCycle = 10;
  void measureCycles();
  unsigned cyclesThrough(int v, const std::vector<std::vector<int>> &adjacency, unsigned wanted, long budget,
                         unsigned &found);
  bool carries(int j, int y, const Need &need) const;
  bool closeEnough(int i, int j, const PartialMatching &state);
  void measureFrom(int b, int x);
  bool assign(int i, int j, const std::vector<char> &allowed, const PartialMatching *state);
  bool augment(int r);

  const Problem &problem_;
  bool active_ = false;
  std::vector<std::vector<Need>> needs_;  // per pattern node
  std::vector<std::vector<Near>> near_;   // per pattern node
  std::vector<char> hanging_;             // per pattern node
  std::vector<unsigned> patternCycles_;   // per pattern node, lengths as above
  std::vector<unsigned> targetCycles_;    // per target node; lengths left undecided count as present
  // Scratch of cyclesThrough: the path walked, distances from its start.
  std::vector<char> onPath_;
  std::vector<unsigned char> cycleDistance_;  // kFar beyond cycleBall_
  std::vector<int> cycleBall_;

  // Target distances (up to kReach, else kFar) from the images of placed
  // pattern nodes, measured when first needed and kept while there is room:
  // row b holds the distances from ballCentre_[b], and ball_[b] the nodes
  // it has set; rowOf_ tells which row holds a target's.
  static constexpr std::size_t kDistanceBytes = std::size_t{1} << 24;
  int distancesFrom(int x);
  std::vector<unsigned char> distance_;  // rows x n2
  std::vector<int> ballCentre_;
  std::vector<std::vector<int>> ball_;
  std::vector<int> rowOf_;  // per target node, or -1
  int nextRow_ = 0;
  std::vector<int> radius_;  // per row: distances up to it are measured
  static constexpr std::size_t kBallNodes = 256;

  // Scratch of assign: the candidate targets of each need (indices into j's
  // neighbour list), and the matching built over them.
  std::vector<int> first_, candidates_, needOfTarget_, seen_;
  int seenRound_ = 0;
};

}  // namespace kestrel
