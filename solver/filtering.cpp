#include "filtering.h"

#include <cmath>
#include <cstddef>

namespace kestrel {

PairFilter::PairFilter(const Problem &problem) : problem_(problem) {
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
  // Peel nodes with at most one undeletable neighbour left.
  hanging_.assign(p.n1, 0);
  std::vector<int> left(p.n1), peel;
  for (int i = 0; i < p.n1; ++i) {
    left[i] = static_cast<int>(needs_[i].size());
    if (left[i] <= 1) peel.push_back(i), hanging_[i] = 1;
  }
  for (std::size_t q = 0; q < peel.size(); ++q)
    for (const Need &need : needs_[peel[q]])
      if (!hanging_[need.neighbour] && --left[need.neighbour] <= 1)
        peel.push_back(need.neighbour), hanging_[need.neighbour] = 1;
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
  if (anyNear) {
    distance_.assign(static_cast<std::size_t>(p.n1) * p.n2, kFar);
    ballCentre_.assign(p.n1, -1);
    ball_.assign(p.n1, {});
  }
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
  for (std::size_t q = 0; q < ball_[b].size(); ++q) {
    int v = ball_[b][q];
    if (row[v] == kReach) continue;
    for (int y : p.targetNeighbours[v])
      if (row[y] == kFar) {
        row[y] = static_cast<unsigned char>(row[v] + 1);
        ball_[b].push_back(y);
      }
  }
}

bool PairFilter::closeEnough(int i, int j, const PartialMatching &state) {
  const std::size_t n2 = static_cast<std::size_t>(problem_.n2);
  for (const Near &n : near_[i]) {
    int x = state.image[n.node];
    if (x < 0) continue;  // unplaced (a deleted node has no undeletable edges)
    if (ballCentre_[n.node] != x) measureFrom(n.node, x);
    if (distance_[static_cast<std::size_t>(n.node) * n2 + j] > n.distance) return false;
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

void PairFilter::filter(std::vector<char> &allowed) {
  if (!active_) return;
  const Problem &p = problem_;
  std::vector<int> queue;
  std::vector<char> queued(p.n1, 0);
  for (int i = 0; i < p.n1; ++i)
    if (!needs_[i].empty()) queue.push_back(i), queued[i] = 1;
  while (!queue.empty()) {
    const int i = queue.back();
    queue.pop_back();
    queued[i] = 0;
    char *row = allowed.data() + static_cast<std::size_t>(i) * p.n2;
    bool changed = false;
    for (int j = 0; j < p.n2; ++j) {
      if (row[j] && !assign(i, j, allowed, nullptr)) {
        row[j] = 0;
        changed = true;
      }
    }
    if (!changed) continue;
    // The needs are mutual: i's neighbours through undeletable edges are the
    // nodes whose candidates may have lost their support.
    for (const Need &need : needs_[i])
      if (!queued[need.neighbour]) queue.push_back(need.neighbour), queued[need.neighbour] = 1;
  }
}

bool PairFilter::placementFits(int i, int j, const PartialMatching &state, const std::vector<char> &allowed) {
  if (!active_) return true;
  if (!distance_.empty() && !closeEnough(i, j, state)) return false;
  return assign(i, j, allowed, &state);
}

}  // namespace kestrel
