#include "ordering.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace kestrel {
namespace {

// How far a shuffle may move a target against others of higher degree.
constexpr double kShuffleWeight = 3.0;

// A value in [0, 1) fixed by its three arguments (a mix of SplitMix64).
double unitHash(std::uint64_t seed, int i, int j) {
  std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + (static_cast<std::uint64_t>(i) << 32) + static_cast<std::uint32_t>(j);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace

BranchOrdering::BranchOrdering(const Problem &problem, const PartialMatching &state, Bounds &bounds,
                               TargetMarks &marks)
    : problem_(problem),
      state_(state),
      bounds_(bounds),
      marks_(marks),
      weight_(problem.n1, 0.0),
      offCycles_(peelTrees(problem.neighbours, [](int a) { return a; })) {}

// Whether the assignment of this search node, with i fixed to target j,
// leaves room below `limit` (true where there is no such assignment).
bool BranchOrdering::withinLimit(int i, int j, double limit) const {
  return !(bounds_.onCostGrid(bounds_.boundWith(i, j)) >= limit);
}

long BranchOrdering::idleCount(int i, double thr, long enough) const {
  const Cuts &cuts = bounds_.cuts();
  long count = bounds_.mayBeBelow(bounds_.isolatedDeletion(i), thr) ? 1 : 0;
  for (int j : bounds_.targetsByEstimate(i)) {
    if (count > enough) break;
    if (!bounds_.mayBeBelow(bounds_.placementEstimate(i, j), thr)) break;
    if (!state_.targetUsed[j] && cuts.allows(i, j)) ++count;
  }
  return count;
}

// Fewest options per unit of weight; a node with a single option goes first
// whatever its weight.
double BranchOrdering::score(int i, long count) const {
  if (count <= 1) return 0;
  return static_cast<double>(count) / (1.0 + weight_[i]);
}

int BranchOrdering::pick(const Frontier &f, double base, double limit) {
  const Problem &p = problem_;
  const PairFilter &filter = bounds_.filter();
  int pick = -1;
  double bestScore = 0;
  long bestCount = LONG_MAX;
  if (f.anyFrontierNode) {
    bool pickListed = false;  // whether the assignment counted the pick's options
    // Then the most placed neighbours, the shortest cycle, the highest
    // degree, the lowest position.
    auto rank = [&](int v, double s) {
      return std::make_tuple(s, -state_.placedNeighbours[v], filter.shortestCycle(v), -p.degree[v], v);
    };
    for (int i : state_.frontier()) {
      double thr = limit - (base - f.cheapest[i]);
      // Where the search node's assignment lists every free target, it
      // tells how many options, near the placed neighbours or far, stay
      // below the limit; else the near ones are counted and the far ones
      // estimated.
      long count = bounds_.optionsWithin(i, limit);
      const bool listed = count >= 0;
      if (!listed) {
        count = 0;
        for (int q = f.first[i]; q < f.last[i]; ++q)
          if (bounds_.mayBeBelow(f.options[q].key, thr) && withinLimit(i, f.options[q].target, limit)) ++count;
        if (bounds_.mayBeBelow(f.farPlacement[i], thr)) count += std::max(1, p.n2 - state_.placedCount);  // never 0
      }
      if (count == 0) {
        noteFailure(i);
        return -1;
      }
      if (deferHanging_ && count > 1 && (filter.hanging(i) || offCycles_[i])) count += p.n2;  // cycles first
      const double s = score(i, count);
      if (pick < 0 || rank(i, s) < rank(pick, bestScore)) {
        pick = i;
        bestScore = s;
        pickListed = listed;
      }
    }
    // Where the assignment tells the idle nodes' options too, an idle node
    // with fewer of them goes first (a frontier node on a tie): a node
    // that has one option left, or none, is settled there, wherever it
    // lies in the pattern.
    if (bestScore > 0 && pickListed) {
      for (int i = 0; i < p.n1; ++i) {
        if (!state_.isIdle(i)) continue;
        const long count = bounds_.optionsWithin(i, limit);
        if (count == 0) {
          noteFailure(i);
          return -1;
        }
        const double s = score(i, count);
        if (s < bestScore) {
          pick = i;
          bestScore = s;
        }
      }
    }
    return pick;
  }
  auto consider = [&](int i) {
    double thr = limit - (base - f.cheapest[i]);
    long count = idleCount(i, thr, anyWeight_ ? LONG_MAX : bestCount);
    if (count == 0) return false;
    const double s = score(i, count);
    if (pick < 0 || std::make_tuple(s, -p.degree[i], i) < std::make_tuple(bestScore, -p.degree[pick], pick)) {
      pick = i;
      bestScore = s;
      bestCount = count;
    }
    return true;
  };
  // (No frontier node: every unplaced node is idle.)
  const IdleClasses *classes = bounds_.idleClasses();
  if (classes == nullptr) {
    for (int i = 0; i < p.n1; ++i)
      if (!state_.isPlaced(i) && !consider(i)) return -1;
    return pick;
  }
  // Nodes of one class count alike; the lowest of each speaks for it.
  for (int c = 0; c < classes->classCount(); ++c) {
    int i = classes->lowest(c);
    if (i >= 0 && !consider(i)) return -1;
  }
  return pick;
}

// Marks every target node next to the image of a placed neighbour of i.
void BranchOrdering::markNeighbourhood(int i) {
  marks_.next();
  for (int a : problem_.neighbours[i]) {
    int x = state_.image[a];
    if (x < 0) continue;
    for (int y : problem_.targetNeighbours[x]) marks_.mark(y);
  }
}

void BranchOrdering::branches(int i, const Frontier &f, double limitForNode, bool dive, std::vector<Option> &out) {
  const Problem &p = problem_;
  const Cuts &cuts = bounds_.cuts();
  const double thr = limitForNode;
  out.clear();
  if (state_.placedNeighbours[i] > 0) {
    for (int q = f.first[i]; q < f.last[i]; ++q)
      if (bounds_.mayBeBelow(f.options[q].key, thr)) out.push_back(f.options[q]);
    if (bounds_.mayBeBelow(f.farPlacement[i], thr)) {
      markNeighbourhood(i);
      double lift = bounds_.placedEdgeHalfDeletion(i);
      std::size_t taken = 0;
      for (int j : bounds_.targetsByEstimate(i)) {
        if (!bounds_.mayBeBelow(bounds_.placementEstimate(i, j) + lift, thr)) break;
        if (dive && taken == kDiveWidth) break;  // the dive only wants a few
        if (marks_.marked(j) || state_.targetUsed[j] || !cuts.allows(i, j)) continue;
        double added, key;
        bounds_.evaluatePlacement(i, j, added, key);
        if (bounds_.mayBeBelow(key, thr)) out.push_back({j, added, key}), ++taken;
      }
    }
  } else {
    double added, key;
    bounds_.evaluateDeletion(i, added, key);
    if (bounds_.mayBeBelow(key, thr)) out.push_back({-1, added, key});
    for (int j : bounds_.targetsByEstimate(i)) {
      double estimate = bounds_.placementEstimate(i, j);
      if (!bounds_.mayBeBelow(estimate, thr)) break;
      if (dive && out.size() > kDiveWidth) break;
      if (state_.targetUsed[j] || !cuts.allows(i, j)) continue;
      out.push_back({j, p.sub(i, j) + bounds_.loopCost(i, j), estimate});
    }
  }
  // Among equal keys, targets of higher degree first: they are the likelier
  // to leave room for the node's unplaced neighbours.
  tieOrder_.clear();
  for (std::size_t q = 0; q < out.size(); ++q) {
    const int j = out[q].target;
    double score = j < 0 ? -1.0 : static_cast<double>(p.targetNeighbours[j].size());
    if (shuffle_ != 0 && j >= 0) score += kShuffleWeight * unitHash(shuffle_, i, j);
    tieOrder_.push_back({score, static_cast<int>(q)});
  }
  // (A total order, the position last: no stable sort and its buffer needed.)
  std::sort(tieOrder_.begin(), tieOrder_.end(), [&out](const auto &a, const auto &b) {
    const double ka = out[a.second].key, kb = out[b.second].key;
    if (ka != kb) return ka < kb;
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });
  sorted_.clear();
  for (const auto &t : tieOrder_) sorted_.push_back(out[t.second]);
  out.swap(sorted_);
}

}  // namespace kestrel
