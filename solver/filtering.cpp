#include "filtering.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace kestrel {
namespace {

// Steps the search for short cycles may take per node, and over all the
// nodes of a graph.
constexpr long kNodeCycleSteps = 1 << 14;
constexpr long kTotalCycleSteps = 1 << 23;

}  // namespace

PairFilter::PairFilter(const Problem &problem) : PairFilter(problem, true) {}

bool PairFilter::rulesOutEverything(const Problem &p) {
  PairFilter light(p, false);
  if (!light.active_) return false;
  std::vector<char> allowed(static_cast<std::size_t>(p.n1) * p.n2);
  for (std::size_t c = 0; c < allowed.size(); ++c) allowed[c] = p.nodeSub[c] < HUGE_VAL;
  return light.filter(allowed);
}

PairFilter::PairFilter(const Problem &problem, bool search) : problem_(problem) {
  const Problem &p = problem;
  needs_.assign(p.n1, {});
  for (int i = 0; i < p.n1; ++i) {
    for (int gi : p.nodeGroups[i]) {
      const PatternGroup &g = p.groups[gi];
      const int a = g.u == i ? g.v : g.u;
      int forced = 0;
      for (int k : g.edges) forced += std::isinf(p.edgeDel[k]) ? 1 : 0;
      if (forced == 0) continue;
      // Directed, the groups i -> a and a -> i are two groups with one
      // neighbour: their needs are one, as both go to the same target.
      Need *need = nullptr;
      for (Need &n : needs_[i])
        if (n.neighbour == a) need = &n;
      if (!need) {
        needs_[i].push_back({a, 0, 0});
        need = &needs_[i].back();
      }
      if (!p.directed || g.u == i)
        need->out += forced;
      else
        need->in += forced;
      active_ = true;
    }
  }
  if (!active_) return;
  if (!search) {
    measureCycles();
    return;
  }
  // Peel nodes with at most one undeletable neighbour left.
  hanging_ = peelTrees(needs_, [](const Need &need) { return need.neighbour; });
  // Pattern distances along undeletable edges, up to kReach.
  near_.assign(p.n1, {});
  std::vector<int> dist(p.n1), queue;
  bool anyNear = false;
  for (int i = 0; i < p.n1; ++i) {
    std::fill(dist.begin(), dist.end(), -1);
    queue.assign(1, i);
    dist[i] = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      int v = queue[q];
      if (dist[v] == kReach) continue;
      for (const Need &need : needs_[v])
        if (dist[need.neighbour] < 0) {
          dist[need.neighbour] = dist[v] + 1;
          queue.push_back(need.neighbour);
          if (dist[v] + 1 >= 2) near_[i].push_back({need.neighbour, dist[v] + 1}), anyNear = true;
        }
    }
  }
  measureCycles();
  if (anyNear) {
    // Room for distances from a few times as many targets as there are
    // pattern nodes, within kDistanceBytes where that is more.
    const std::size_t rows = std::min<std::size_t>(
        4 * static_cast<std::size_t>(p.n1),
        std::max<std::size_t>(p.n1, kDistanceBytes / std::max<std::size_t>(1, p.n2)));
    distance_.assign(rows * p.n2, kFar);
    ballCentre_.assign(rows, -1);
    ball_.assign(rows, {});
    radius_.assign(rows, 0);
    rowOf_.assign(p.n2, -1);
  }
}

// The lengths k (bits, 3 <= k <= kCycle) among `wanted` such that a simple
// cycle of k nodes runs through v: `found` holds those shown, and the
// result adds those that took more than `budget` steps to decide (neither
// shown nor ruled out). Each length is looked for on its own, by a
// depth-first walk over simple paths from v that never strays further from
// v than it can come back within the nodes left (distances from v measured
// first), so that short lengths cost little even in large dense graphs.
unsigned PairFilter::cyclesThrough(int v, const std::vector<std::vector<int>> &adjacency, unsigned wanted, long budget,
                                   unsigned &found) {
  found = 0;
  wanted &= (2u << kCycle) - 8u;  // bits 3..kCycle
  if (wanted == 0 || adjacency[v].size() < 2) return found;
  const std::size_t n = adjacency.size();
  if (onPath_.size() < n) onPath_.resize(n, 0), cycleDistance_.resize(n, kFar);
  // Distances from v, as far as half the longest cycle wanted.
  const int longest = std::bit_width(wanted) - 1;
  const int reach = longest / 2;
  cycleBall_.assign(1, v);
  cycleDistance_[v] = 0;
  for (std::size_t q = 0; q < cycleBall_.size(); ++q) {
    const int u = cycleBall_[q];
    if (cycleDistance_[u] == reach) continue;
    for (int w : adjacency[u])
      if (cycleDistance_[w] == kFar) {
        cycleDistance_[w] = static_cast<unsigned char>(cycleDistance_[u] + 1);
        cycleBall_.push_back(w);
      }
  }
  unsigned undecided = 0;
  onPath_[v] = 1;
  for (int k = 3; k <= longest; ++k) {
    if (!(wanted >> k & 1u)) continue;
    long steps = budget;
    // `nodes` counts the path's nodes, u the last; a cycle of k nodes
    // needs u's successor within k - nodes steps of v.
    auto walk = [&](auto &self, int u, int nodes) -> int {  // 1 found, 0 not, -1 out of steps
      for (int w : adjacency[u]) {
        if (--steps < 0) return -1;
        if (w == v) {
          if (nodes == k) return 1;
        } else if (nodes < k && !onPath_[w] && cycleDistance_[w] <= k - nodes) {
          onPath_[w] = 1;
          const int r = self(self, w, nodes + 1);
          onPath_[w] = 0;
          if (r != 0) return r;
        }
      }
      return 0;
    };
    const int r = walk(walk, v, 1);
    if (r > 0) found |= 1u << k;
    if (r < 0) undecided |= 1u << k;
  }
  onPath_[v] = 0;
  for (int u : cycleBall_) cycleDistance_[u] = kFar;
  return found | undecided;
}

// Short cycles through each pattern node along undeletable edges, and
// through each target node where the pattern has some. A pattern node keeps
// only the lengths shown; a target node also those left undecided.
void PairFilter::measureCycles() {
  const Problem &p = problem_;
  std::vector<std::vector<int>> pattern(p.n1);
  for (int i = 0; i < p.n1; ++i)
    for (const Need &need : needs_[i])
      if (need.neighbour != i) pattern[i].push_back(need.neighbour);
  patternCycles_.assign(p.n1, 0);
  unsigned all = 0;
  // Each graph costs at most about kTotalCycleSteps per length.
  auto perNode = [](int nodes) {
    return std::max<long>(64, std::min<long>(kNodeCycleSteps, kTotalCycleSteps / std::max(1, nodes)));
  };
  for (int i = 0; i < p.n1; ++i) {
    cyclesThrough(i, pattern, ~0u, perNode(p.n1), patternCycles_[i]);
    all |= patternCycles_[i];
  }
  if (all == 0) return;
  TargetCycleMemo &memo = *p.targetCycles;
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    auto known = memo.byWanted.find(all);
    if (known != memo.byWanted.end()) {
      targetCycles_ = known->second;
      return;
    }
  }
  targetCycles_.assign(p.n2, 0);
  for (int j = 0; j < p.n2; ++j) {
    unsigned found = 0;
    targetCycles_[j] = cyclesThrough(j, p.targetNeighbours, all, perNode(p.n2), found);
  }
  std::lock_guard<std::mutex> lock(memo.mutex);
  memo.byWanted.emplace(all, targetCycles_);
}

// The row of distance_ that holds the target distances from x, measured
// now unless a row still holds them (the row measured longest ago goes).
int PairFilter::distancesFrom(int x) {
  if (rowOf_[x] >= 0) return rowOf_[x];
  const int b = nextRow_;
  nextRow_ = (nextRow_ + 1) % static_cast<int>(ballCentre_.size());
  if (ballCentre_[b] >= 0) rowOf_[ballCentre_[b]] = -1;
  measureFrom(b, x);
  rowOf_[x] = b;
  return b;
}

// Fills row b of distance_ with the target distances from x, up to kReach
// (edges taken either way).
void PairFilter::measureFrom(int b, int x) {
  const Problem &p = problem_;
  unsigned char *row = distance_.data() + static_cast<std::size_t>(b) * p.n2;
  for (int y : ball_[b]) row[y] = kFar;
  ball_[b].clear();
  ballCentre_[b] = x;
  row[x] = 0;
  ball_[b].push_back(x);
  // Layer by layer; a ball grown past kBallNodes stops at the layer it has
  // completed, so a dense or fast-growing target costs little here (the
  // distances beyond that radius are then left unchecked).
  radius_[b] = 0;
  std::size_t layerEnd = 1;
  for (std::size_t q = 0; q < ball_[b].size(); ++q) {
    if (q == layerEnd) {
      radius_[b] = row[ball_[b][q - 1]];
      if (ball_[b].size() > kBallNodes) {
        // The next layer is partly set: keep only what lies within the radius.
        for (std::size_t r = q; r < ball_[b].size(); ++r) row[ball_[b][r]] = kFar;
        ball_[b].resize(q);
        return;
      }
      layerEnd = ball_[b].size();
    }
    int v = ball_[b][q];
    if (row[v] == kReach) continue;
    for (int y : p.targetNeighbours[v])
      if (row[y] == kFar) {
        row[y] = static_cast<unsigned char>(row[v] + 1);
        ball_[b].push_back(y);
      }
  }
  radius_[b] = kReach;
}

bool PairFilter::closeEnough(int i, int j, const PartialMatching &state) {
  const std::size_t n2 = static_cast<std::size_t>(problem_.n2);
  for (const Near &n : near_[i]) {
    int x = state.image[n.node];
    if (x < 0) continue;  // unplaced (a deleted node has no undeletable edges)
    const int b = distancesFrom(x);
    if (n.distance > radius_[b]) continue;  // not measured that far
    if (distance_[static_cast<std::size_t>(b) * n2 + j] > n.distance) return false;
  }
  return true;
}

// Whether target nodes j and y are joined by enough target edges for the
// undeletable edges between i and the need's neighbour.
bool PairFilter::carries(int j, int y, const Need &need) const {
  const Problem &p = problem_;
  if (!p.directed) return need.out <= 1 || static_cast<int>(p.targetEdgesBetween(j, y).size()) >= need.out;
  if (need.out > 0 && static_cast<int>(p.targetEdgesBetween(j, y).size()) < need.out) return false;
  if (need.in > 0 && static_cast<int>(p.targetEdgesBetween(y, j).size()) < need.in) return false;
  return true;
}

// Kuhn's augmenting path from need r over the candidate lists.
bool PairFilter::augment(int r) {
  for (int q = first_[r]; q < first_[r + 1]; ++q) {
    int c = candidates_[q];
    if (seen_[c] == seenRound_) continue;
    seen_[c] = seenRound_;
    if (needOfTarget_[c] < 0 || augment(needOfTarget_[c])) {
      needOfTarget_[c] = r;
      return true;
    }
  }
  return false;
}

bool PairFilter::assign(int i, int j, const std::vector<char> &allowed, const PartialMatching *state) {
  const Problem &p = problem_;
  const std::vector<int> &around = p.targetNeighbours[j];
  const std::size_t n2 = static_cast<std::size_t>(p.n2);
  first_.clear();
  candidates_.clear();
  int rows = 0;
  for (const Need &need : needs_[i]) {
    if (state && state->isPlaced(need.neighbour)) continue;  // its edges are costed exactly
    first_.push_back(static_cast<int>(candidates_.size()));
    const char *row = allowed.data() + static_cast<std::size_t>(need.neighbour) * n2;
    for (int c = 0; c < static_cast<int>(around.size()); ++c) {
      int y = around[c];
      if (!row[y] || (state && state->targetUsed[y]) || !carries(j, y, need)) continue;
      candidates_.push_back(c);
    }
    if (static_cast<int>(candidates_.size()) == first_.back()) return false;
    ++rows;
  }
  if (rows == 0) return true;
  if (rows > static_cast<int>(around.size())) return false;
  first_.push_back(static_cast<int>(candidates_.size()));
  needOfTarget_.assign(around.size(), -1);
  if (seen_.size() < around.size()) seen_.resize(around.size(), 0);
  for (int r = 0; r < rows; ++r) {
    if (++seenRound_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      seenRound_ = 1;
    }
    if (!augment(r)) return false;
  }
  return true;
}

bool PairFilter::filter(std::vector<char> &allowed) {
  if (!active_) return false;
  const Problem &p = problem_;
  if (!targetCycles_.empty())
    for (int i = 0; i < p.n1; ++i) {
      if (patternCycles_[i] == 0) continue;
      char *row = allowed.data() + static_cast<std::size_t>(i) * p.n2;
      for (int j = 0; j < p.n2; ++j)
        if (row[j] && (patternCycles_[i] & ~targetCycles_[j]) != 0) row[j] = 0;
    }
  // Every pair is checked once; after that only the pairs a removal may
  // have left without support: (i, j) loses its support only when some
  // (a, y) goes, a a neighbour of i through undeletable edges and y a
  // neighbour of j.
  const std::size_t n2 = static_cast<std::size_t>(p.n2);
  // A node with undeletable edges and no pair left can neither be placed
  // nor deleted: no matching of finite cost exists, and every pair goes.
  // (As it would in the end along the undeletable edges around it, where
  // the search of a split by deletions finds most of its parts.)
  std::vector<int> left(p.n1, 0);
  for (int i = 0; i < p.n1; ++i)
    left[i] = static_cast<int>(std::count(allowed.begin() + static_cast<std::ptrdiff_t>(i * n2),
                                          allowed.begin() + static_cast<std::ptrdiff_t>((i + 1) * n2), 1));
  auto wipeOut = [&allowed] {
    std::fill(allowed.begin(), allowed.end(), 0);
    return true;
  };
  auto wipedOut = [&](int i) { return --left[i] == 0 && wipeOut(); };
  for (int i = 0; i < p.n1; ++i)
    if (!needs_[i].empty() && left[i] == 0) return wipeOut();
  std::vector<std::pair<int, int>> removed;
  for (int i = 0; i < p.n1; ++i) {
    if (needs_[i].empty()) continue;
    char *row = allowed.data() + static_cast<std::size_t>(i) * n2;
    for (int j = 0; j < p.n2; ++j)
      if (row[j] && !assign(i, j, allowed, nullptr)) {
        row[j] = 0;
        if (wipedOut(i)) return true;
        removed.push_back({i, j});
      }
  }
  std::vector<char> due(allowed.size(), 0);
  std::vector<std::pair<int, int>> recheck;
  while (!removed.empty()) {
    for (auto [a, y] : removed)
      for (const Need &need : needs_[a]) {
        const int i = need.neighbour;
        const std::size_t base = static_cast<std::size_t>(i) * n2;
        for (int j : p.targetNeighbours[y])
          if (allowed[base + j] && !due[base + j]) due[base + j] = 1, recheck.push_back({i, j});
      }
    removed.clear();
    for (auto [i, j] : recheck) {
      const std::size_t at = static_cast<std::size_t>(i) * n2 + j;
      due[at] = 0;
      if (allowed[at] && !assign(i, j, allowed, nullptr)) {
        allowed[at] = 0;
        if (wipedOut(i)) return true;
        removed.push_back({i, j});
      }
    }
    recheck.clear();
  }
  return false;
}

bool PairFilter::placementFits(int i, int j, const PartialMatching &state, const std::vector<char> &allowed) {
  if (!active_) return true;
  if (!distance_.empty() && !closeEnough(i, j, state)) return false;
  return assign(i, j, allowed, &state);
}

}  // namespace kestrel
