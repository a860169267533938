#include "ordering.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kestrel {

int BranchOrdering::pick(const Frontier &f, double base, double limit) const {
  const Problem &p = problem_;
  const Cuts &cuts = bounds_.cuts();
  int pick = -1;
  long bestCount = LONG_MAX;
  if (f.anyFrontierNode) {
    for (int i = 0; i < p.n1; ++i) {
      if (state_.isPlaced(i) || state_.placedNeighbours[i] == 0) continue;
      double thr = limit - (base - f.cheapest[i]);
      long count = 0;
      for (int q = f.first[i]; q < f.last[i]; ++q)
        if (bounds_.mayBeBelow(f.options[q].key, thr)) ++count;
      if (bounds_.mayBeBelow(f.farPlacement[i], thr)) count += std::max(1, p.n2 - state_.placedCount);  // an estimate, never 0
      if (count == 0) return -1;
      if (count > 1 && bounds_.filter().hanging(i)) count += p.n2;  // cycles first
      if (pick < 0 || count < bestCount ||
          (count == bestCount &&
           (state_.placedNeighbours[i] > state_.placedNeighbours[pick] ||
            (state_.placedNeighbours[i] == state_.placedNeighbours[pick] && p.degree[i] > p.degree[pick])))) {
        pick = i;
        bestCount = count;
      }
    }
  } else {
    for (int i = 0; i < p.n1; ++i) {
      if (state_.isPlaced(i)) continue;
      double thr = limit - (base - f.cheapest[i]);
      long count = bounds_.mayBeBelow(bounds_.isolatedDeletion(i), thr) ? 1 : 0;
      for (int j : bounds_.targetsByEstimate(i)) {
        if (count > bestCount) break;
        if (!bounds_.mayBeBelow(bounds_.placementEstimate(i, j), thr)) break;
        if (!state_.targetUsed[j] && cuts.allows(i, j)) ++count;
      }
      if (count == 0) return -1;
      if (pick < 0 || count < bestCount || (count == bestCount && p.degree[i] > p.degree[pick])) {
        pick = i;
        bestCount = count;
      }
    }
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

void BranchOrdering::branches(int i, const Frontier &f, double limitForNode, bool dive, std::vector<Option> &out,
                              double &leftOut) {
  const Problem &p = problem_;
  const Cuts &cuts = bounds_.cuts();
  const double thr = limitForNode;
  out.clear();
  leftOut = HUGE_VAL;
  if (state_.placedNeighbours[i] > 0) {
    for (int q = f.first[i]; q < f.last[i]; ++q)
      if (bounds_.mayBeBelow(f.options[q].key, thr))
        out.push_back(f.options[q]);
      else
        leftOut = std::min(leftOut, f.options[q].key);
    if (!bounds_.mayBeBelow(f.farPlacement[i], thr)) leftOut = std::min(leftOut, f.farPlacement[i]);
    if (bounds_.mayBeBelow(f.farPlacement[i], thr)) {
      markNeighbourhood(i);
      double lift = bounds_.placedEdgeHalfDeletion(i);
      std::size_t taken = 0;
      for (int j : bounds_.targetsByEstimate(i)) {
        if (!bounds_.mayBeBelow(bounds_.placementEstimate(i, j) + lift, thr)) {
          leftOut = std::min(leftOut, bounds_.placementEstimate(i, j) + lift);
          break;
        }
        if (dive && taken == kDiveWidth) break;  // the dive only wants a few
        if (marks_.marked(j) || state_.targetUsed[j] || !cuts.allows(i, j)) continue;
        double added, key;
        bounds_.evaluatePlacement(i, j, added, key);
        if (bounds_.mayBeBelow(key, thr))
          out.push_back({j, added, key}), ++taken;
        else
          leftOut = std::min(leftOut, key);
      }
    }
  } else {
    double added, key;
    bounds_.evaluateDeletion(i, added, key);
    if (bounds_.mayBeBelow(key, thr))
      out.push_back({-1, added, key});
    else
      leftOut = key;
    for (int j : bounds_.targetsByEstimate(i)) {
      double estimate = bounds_.placementEstimate(i, j);
      if (!bounds_.mayBeBelow(estimate, thr)) {
        leftOut = std::min(leftOut, estimate);
        break;
      }
      if (dive && out.size() > kDiveWidth) break;
      if (state_.targetUsed[j] || !cuts.allows(i, j)) continue;
      out.push_back({j, p.sub(i, j) + bounds_.loopCost(i, j), estimate});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Option &a, const Option &b) { return a.key < b.key; });
}

}  // namespace kestrel
