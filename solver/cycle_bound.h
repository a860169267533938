// A lower bound that counts forced edge deletions on the pattern's short
// cycles. A pattern cycle whose every group keeps an edge must map onto a
// target cycle of the same length through the images of its placed nodes,
// on free targets its unplaced nodes may use. When no such target cycle
// exists, some group of the cycle loses all its edges; group-disjoint
// cycles lose distinct groups. The per-node bounds only see a deletion once
// a node cannot reach an image's neighbours; this one sees it as soon as
// the placed nodes of a cycle can no longer be joined around it, which is
// what decides matchings where deletions cost far more than distances.
#pragma once

#include <vector>

#include "bounds.h"
#include "filtering.h"
#include "partial_matching.h"
#include "problem.h"

namespace kestrel {

// Per pattern group: the least its edges can cost (each kept on its
// cheapest target edge or deleted), how much more deleting them all costs
// (+inf when some may not be deleted), and the magnitude of those figures.
struct GroupCosts {
  std::vector<double> low, extra, magnitude;
  explicit GroupCosts(const Problem &problem);
};

class CycleBound {
 public:
  CycleBound(const Problem &problem, const PartialMatching &state, const Bounds &bounds);

  // Whether some cycle can make the bound exceed the plain one: a cycle
  // whose every group costs more deleted than kept.
  bool active() const { return !cycles_.empty(); }
  // Each pattern edge group's cheapest and extra costs (also read by the
  // tree bound).
  const GroupCosts &groupCosts() const { return groups_; }
  // Works out which cycles no target cycle can carry at all under what the
  // cuts allow (call at the start of each round, nothing placed).
  void startRound();
  // A lower bound on every matching that completes the partial one: its
  // cost, each unplaced node's and undecided group's cheapest cost, and for
  // a set of group-disjoint cycles that cannot be kept whole, the least
  // extra cost of deleting one of their undecided groups. `magnitude` gets
  // the sum of the magnitudes of the amounts it adds to the cost.
  double bound(double &magnitude);
  // After `bound`: rules out the options of the frontier nodes whose
  // matchings the same reasoning puts at `limit` or above (their key and
  // far placement become +inf): those that lose groups to placed
  // neighbours, or delete the node, where no packed cycle pays for it.
  void narrowFrontier(Frontier &f, double limit);
  // Whether every cycle through pattern node v (just placed) that may not
  // lose any group (each holds an undeletable edge) can still map onto a
  // target cycle through the images of its placed nodes and free targets
  // its unplaced nodes may use. With no limit yet (nothing found, no cap)
  // the bound above prunes nothing, but such a cycle still rules the
  // placement out: a path constraint the per-node options only feel once
  // the cycle is nearly closed.
  bool rigidCyclesFit(int v, PairFilter &filter);

 private:
  struct Cycle {
    std::vector<int> nodes;   // around the cycle
    std::vector<int> groups;  // groups[t] joins nodes[t] and nodes[t + 1] (the last closes it)
  };
  void findCycles();
  // Whether cycle c can map onto a target cycle with its node at position
  // `anchor` on target x, the placed nodes on their images and the others
  // on distinct targets they may use (free ones unless `ignoreUsed`).
  bool embeds(const Cycle &c, int anchor, int x, bool ignoreUsed);
  bool extend(const Cycle &c, int anchor, int step, int x, bool ignoreUsed);
  bool joined(int group, int from, int x, int y) const;
  bool usable(int i, int y, bool ignoreUsed) const;
  double losing(const std::vector<int> &lost, double &magnitude);

  const Problem &problem_;
  const PartialMatching &state_;
  const Bounds &bounds_;
  std::vector<Cycle> cycles_;
  const GroupCosts groups_;
  std::vector<char> blockedAtRoot_;  // per cycle: no target cycle carries it
  // What earlier checks showed, kept for later search nodes: per cycle, the
  // targets (position by position) of the last target cycle found to carry
  // it, which carries it again while its placed nodes lie there and its
  // other targets stay free; and of the last check that found none, the
  // images of its nodes then (kUnplaced: none) and the used targets that
  // check came upon. No target cycle carries it while its nodes placed then
  // stay where they were, those targets stay used and its other nodes are
  // unplaced or on none of them: every walk around it then was open to that
  // check too.
  std::vector<std::vector<int>> carriedOn_, blockedImages_, blockedUsed_;
  bool stillCarried(int cycle) const;
  bool stillBlocked(int cycle) const;
  int checked_ = -1;          // the cycle `extend` works on
  std::vector<int> usedSeen_;  // used targets the check came upon

  // Per pattern node: the cycles through it that may not lose any group,
  // and where it lies on each.
  struct Through {
    int cycle;
    int at;
  };
  std::vector<std::vector<Through>> rigidThrough_;
  // While rigidCyclesFit walks, per step of the walk: the target distances
  // from the image of the next placed node ahead (measured out to
  // `radius`), and the edges left to it.
  struct Ahead {
    const unsigned char *distance;
    int radius;
    int left;
  };
  bool closing_ = false;
  std::vector<Ahead> ahead_;
  // Scratch.
  std::vector<int> walk_;  // targets of the walk being built
  std::vector<int> around_;  // the walk's target at each position of the cycle
  long steps_ = 0, stepLimit_ = 0;
  struct Blocked {
    int cycle;
    double extra;
  };
  std::vector<Blocked> blocked_;
  // What the last bound packed: the cycle claiming each group (-1: none),
  // the claimed groups, and each packed cycle's extra cost; its total.
  std::vector<int> claim_, claimed_;
  std::vector<double> packedExtra_;
  double total_ = 0, magnitude_ = 0;
  std::vector<int> dropped_, lost_;
};

}  // namespace kestrel
