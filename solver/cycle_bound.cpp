#include "cycle_bound.h"

#include <algorithm>
#include <cmath>

#include "bounds.h"

namespace kestrel {
namespace {

// Cycles of up to this many nodes, at most this many of them (the shortest),
// found within this many steps.
constexpr int kLongest = 10;
constexpr std::size_t kMostCycles = 64;
constexpr long kFindingSteps = 200000;
// Steps of one embedding check during the search, and of the checks of one
// cycle with nothing placed; a check cut short counts the cycle as carried.
constexpr long kCheckSteps = 4000;
constexpr long kRootSteps = 50000;

}  // namespace

GroupCosts::GroupCosts(const Problem &p) : low(p.groups.size(), 0), extra(p.groups.size(), 0), magnitude(p.groups.size(), 0) {
  for (std::size_t gi = 0; gi < p.groups.size(); ++gi)
    for (int k : p.groups[gi].edges) {
      double keep = kInf;
      for (int l = 0; l < p.e2; ++l) keep = std::min(keep, p.edge(k, l));
      const double least = std::min(keep, p.edgeDel[k]);
      low[gi] += least;
      extra[gi] += p.edgeDel[k] == kInf ? kInf : p.edgeDel[k] - least;
      magnitude[gi] += std::fabs(least) + (std::isfinite(p.edgeDel[k]) ? std::fabs(p.edgeDel[k]) : 0.0);
    }
}

CycleBound::CycleBound(const Problem &problem, const PartialMatching &state, const Bounds &bounds)
    : problem_(problem), state_(state), bounds_(bounds), groups_(problem) {
  claim_.assign(problem.groups.size(), -1);
  findCycles();
}

// Simple cycles over the groups (loops aside), each listed once, from its
// lowest node; the shortest kept.
void CycleBound::findCycles() {
  const Problem &p = problem_;
  std::vector<std::vector<std::pair<int, int>>> adjacency(p.n1);  // (neighbour, group)
  for (std::size_t gi = 0; gi < p.groups.size(); ++gi) {
    const PatternGroup &g = p.groups[gi];
    if (g.u == g.v) continue;
    adjacency[g.u].push_back({g.v, static_cast<int>(gi)});
    adjacency[g.v].push_back({g.u, static_cast<int>(gi)});
  }
  std::vector<Cycle> found;
  std::vector<char> onPath(p.n1, 0);
  Cycle path;
  long steps = 0;
  bool cutShort = false;
  auto grow = [&](auto &self, int s, int v) -> void {
    if (cutShort) return;
    if (++steps > kFindingSteps || found.size() > 16 * kMostCycles) {
      cutShort = true;
      return;
    }
    const std::size_t length = path.nodes.size();
    for (const auto &[w, g] : adjacency[v]) {
      if (w == s && length >= 2) {
        // Each cycle is met in both directions: keep one.
        const bool first = length == 2 ? path.groups[0] < g : path.nodes[1] < path.nodes[length - 1];
        if (!first) continue;
        Cycle c = path;
        c.groups.push_back(g);
        found.push_back(std::move(c));
      } else if (w > s && !onPath[w] && length < static_cast<std::size_t>(kLongest)) {
        onPath[w] = 1;
        path.nodes.push_back(w);
        path.groups.push_back(g);
        self(self, s, w);
        path.nodes.pop_back();
        path.groups.pop_back();
        onPath[w] = 0;
      }
    }
  };
  for (int s = 0; s < p.n1 && !cutShort; ++s) {
    path.nodes.assign(1, s);
    path.groups.clear();
    onPath[s] = 1;
    grow(grow, s, s);
    onPath[s] = 0;
  }
  // A cycle with a group that costs no more deleted than kept never adds.
  std::erase_if(found, [this](const Cycle &c) {
    for (int g : c.groups)
      if (!(groups_.extra[g] > 0)) return true;
    return false;
  });
  std::stable_sort(found.begin(), found.end(),
                   [](const Cycle &a, const Cycle &b) { return a.nodes.size() < b.nodes.size(); });
  if (found.size() > kMostCycles) found.resize(kMostCycles);
  cycles_ = std::move(found);
  blockedAtRoot_.assign(cycles_.size(), 0);
  carriedOn_.assign(cycles_.size(), {});
  blockedImages_.assign(cycles_.size(), {});
  blockedUsed_.assign(cycles_.size(), {});
  rigidThrough_.assign(p.n1, {});
  for (std::size_t c = 0; c < cycles_.size(); ++c) {
    const Cycle &cycle = cycles_[c];
    bool rigid = true;
    for (int g : cycle.groups) rigid = rigid && groups_.extra[g] == kInf;
    if (!rigid) continue;
    for (std::size_t t = 0; t < cycle.nodes.size(); ++t)
      rigidThrough_[cycle.nodes[t]].push_back({static_cast<int>(c), static_cast<int>(t)});
  }
}

bool CycleBound::rigidCyclesFit(int v, PairFilter &filter) {
  const int x = state_.image[v];
  if (x < 0 || rigidThrough_[v].empty()) return true;
  for (const Through &through : rigidThrough_[v]) {
    const Cycle &c = cycles_[through.cycle];
    const int length = static_cast<int>(c.nodes.size());
    // A cycle with at most one node unplaced is as good as decided (the
    // node's own options see it); with only v placed it nearly always fits.
    int unplaced = 0;
    for (int u : c.nodes) unplaced += state_.isPlaced(u) ? 0 : 1;
    if (unplaced <= 1 || unplaced == length - 1) continue;
    // For each step of the walk from v around the cycle: the distance row of
    // the next placed node's image ahead, and the edges left to it.
    ahead_.assign(length, {nullptr, 0, 0});
    Ahead next{nullptr, 0, 0};
    next.distance = filter.targetDistances(x, next.radius);
    for (int step = length - 1; step > 0; --step) {
      ++next.left;
      ahead_[step] = next;
      const int image = state_.image[c.nodes[(through.at + step) % length]];
      if (image >= 0) {
        next.distance = filter.targetDistances(image, next.radius);
        next.left = 0;
      }
    }
    steps_ = 0;
    stepLimit_ = kCheckSteps;
    closing_ = true;
    const bool embedded = embeds(c, through.at, x, false);
    closing_ = false;
    if (!embedded) return false;
  }
  return true;
}

void CycleBound::startRound() {
  // (Made under other cuts.)
  for (std::vector<int> &images : blockedImages_) images.clear();
  for (std::size_t c = 0; c < cycles_.size(); ++c) {
    const Cycle &cycle = cycles_[c];
    steps_ = 0;
    stepLimit_ = kRootSteps;
    bool carried = false;
    // The node's allowed targets, likeliest first, so that a carried cycle
    // is mostly found at once; a blocked one is tried from every target
    // whatever the order.
    for (int x : bounds_.targetsByEstimate(cycle.nodes[0])) {
      if (bounds_.mayUse(cycle.nodes[0], x)) carried = embeds(cycle, 0, x, true);
      if (carried) break;
    }
    blockedAtRoot_[c] = !carried;
  }
}

bool CycleBound::usable(int i, int y, bool ignoreUsed) const {
  return (ignoreUsed || !state_.targetUsed[y]) && bounds_.mayUse(i, y);
}

// Whether `group`, left from its end `from` on x, can keep an edge with its
// other end on y.
bool CycleBound::joined(int group, int from, int x, int y) const {
  const PatternGroup &g = problem_.groups[group];
  return !(g.u == from ? problem_.targetEdgesBetween(x, y) : problem_.targetEdgesBetween(y, x)).empty();
}

bool CycleBound::embeds(const Cycle &c, int anchor, int x, bool ignoreUsed) {
  walk_.assign(1, x);
  around_.resize(c.nodes.size());
  return extend(c, anchor, 0, x, ignoreUsed);
}

bool CycleBound::stillCarried(int cycle) const {
  const std::vector<int> &on = carriedOn_[cycle];
  if (on.empty()) return false;
  const std::vector<int> &nodes = cycles_[cycle].nodes;
  for (std::size_t t = 0; t < nodes.size(); ++t) {
    const int v = nodes[t], image = state_.image[v];
    if (image == kUnplaced ? !usable(v, on[t], false) : image != on[t]) return false;
  }
  return true;
}

bool CycleBound::stillBlocked(int cycle) const {
  const std::vector<int> &images = blockedImages_[cycle], &used = blockedUsed_[cycle];
  if (images.empty()) return false;
  for (int y : used)
    if (!state_.targetUsed[y]) return false;
  const std::vector<int> &nodes = cycles_[cycle].nodes;
  for (std::size_t t = 0; t < nodes.size(); ++t) {
    const int image = state_.image[nodes[t]];
    if (images[t] != kUnplaced ? image != images[t]
                               : image != kUnplaced && std::find(used.begin(), used.end(), image) != used.end())
      return false;
  }
  return true;
}

// The walk has gone `step` groups from the anchor and stands on x.
bool CycleBound::extend(const Cycle &c, int anchor, int step, int x, bool ignoreUsed) {
  const int length = static_cast<int>(c.nodes.size());
  const int at = (anchor + step) % length;
  around_[at] = x;
  if (step == length - 1) {
    if (!joined(c.groups[at], c.nodes[at], x, walk_[0])) return false;
    if (checked_ >= 0) carriedOn_[checked_] = around_;
    return true;
  }
  if (++steps_ > stepLimit_) return true;  // cut short: it may
  const int next = (at + 1) % length;
  const int v = c.nodes[next];
  const int image = state_.image[v];
  if (image >= 0) return joined(c.groups[at], c.nodes[at], x, image) && extend(c, anchor, step + 1, image, ignoreUsed);
  // The target edges at x that the group can keep an edge on.
  const PatternGroup &g = problem_.groups[c.groups[at]];
  const bool out = !problem_.directed || g.u == c.nodes[at];
  for (int l : out ? problem_.targetOut[x] : problem_.targetIn[x]) {
    const int y = problem_.otherTargetEnd(l, x);
    if (!bounds_.mayUse(v, y) || std::find(walk_.begin(), walk_.end(), y) != walk_.end()) continue;
    if (!ignoreUsed && state_.targetUsed[y]) {
      if (checked_ >= 0) usedSeen_.push_back(y);
      continue;
    }
    if (closing_ && ahead_[step + 1].distance) {
      // y must lie within the edges left to the next placed node's image.
      const Ahead &a = ahead_[step + 1];
      const unsigned char d = a.distance[y];
      if (d == PairFilter::kFar ? a.left <= a.radius : d > a.left) continue;
    }
    walk_.push_back(y);
    const bool found = extend(c, anchor, step + 1, y, ignoreUsed);
    walk_.pop_back();
    if (found) return true;
  }
  return false;
}

double CycleBound::bound(double &magnitude) {
  const Problem &p = problem_;
  double total = state_.cost;
  magnitude = 0;
  for (int i = 0; i < p.n1; ++i) {
    if (state_.isPlaced(i)) continue;
    const double low = bounds_.cheapestNodeAlone(i);
    total += low;
    magnitude += std::fabs(low);
  }
  for (std::size_t gi = 0; gi < p.groups.size(); ++gi) {
    const PatternGroup &g = p.groups[gi];
    if (g.u == g.v || (state_.isPlaced(g.u) && state_.isPlaced(g.v))) continue;
    total += groups_.low[gi];
    magnitude += std::fabs(groups_.low[gi]);
  }
  for (int g : claimed_) claim_[g] = -1;
  claimed_.clear();
  packedExtra_.clear();
  total_ = total;
  magnitude_ = magnitude;
  if (!(total < kInf)) return total;
  blocked_.clear();
  for (std::size_t ci = 0; ci < cycles_.size(); ++ci) {
    const Cycle &c = cycles_[ci];
    const int length = static_cast<int>(c.nodes.size());
    double extra = kInf;
    int anchor = -1;
    bool hit = false, open = false;
    for (int t = 0; t < length && !hit; ++t) {
      const int v = c.nodes[t], w = c.nodes[(t + 1) % length];
      if (state_.image[v] == -1) hit = true;
      if (state_.isPlaced(v) && anchor < 0) anchor = t;
      if (state_.isPlaced(v) && state_.isPlaced(w)) {
        // Decided: kept when some edge of the group was mapped.
        bool kept = false;
        for (int k : p.groups[c.groups[t]].edges) kept = kept || state_.edgeImage[k] >= 0;
        hit = !kept;
      } else {
        open = true;
        extra = std::min(extra, groups_.extra[c.groups[t]]);
      }
    }
    if (hit || !open) continue;
    bool blocked;
    if (anchor < 0) {
      blocked = blockedAtRoot_[ci] != 0;
    } else if (stillCarried(static_cast<int>(ci))) {
      blocked = false;
    } else if (stillBlocked(static_cast<int>(ci))) {
      blocked = true;
    } else {
      steps_ = 0;
      stepLimit_ = kCheckSteps;
      checked_ = static_cast<int>(ci);
      usedSeen_.clear();
      blocked = !embeds(c, anchor, state_.image[c.nodes[anchor]], false);
      checked_ = -1;
      // (A check cut short counts the cycle as carried: only a complete one
      // shows it blocked.)
      if (blocked) {
        std::sort(usedSeen_.begin(), usedSeen_.end());
        usedSeen_.erase(std::unique(usedSeen_.begin(), usedSeen_.end()), usedSeen_.end());
        blockedUsed_[ci] = usedSeen_;
        blockedImages_[ci].resize(length);
        for (int t = 0; t < length; ++t) blockedImages_[ci][t] = state_.image[c.nodes[t]];
      }
    }
    if (blocked) blocked_.push_back({static_cast<int>(ci), extra});
  }
  if (blocked_.empty()) return total;
  // Group-disjoint cycles, the dearest first.
  std::stable_sort(blocked_.begin(), blocked_.end(), [](const Blocked &a, const Blocked &b) { return a.extra > b.extra; });
  // Only the undecided groups need to be distinct: the deletion lies there.
  auto undecided = [this, &p](int g) { return !state_.isPlaced(p.groups[g].u) || !state_.isPlaced(p.groups[g].v); };
  for (const Blocked &b : blocked_) {
    const Cycle &c = cycles_[b.cycle];
    bool free = true;
    for (int g : c.groups) free = free && !(undecided(g) && claim_[g] >= 0);
    if (!free) continue;
    const int packed = static_cast<int>(packedExtra_.size());
    packedExtra_.push_back(b.extra);
    for (int g : c.groups)
      if (undecided(g)) {
        claim_[g] = packed;
        claimed_.push_back(g);
      }
    total += b.extra;
    double m = 0;
    for (int g : c.groups) m = std::max(m, groups_.magnitude[g]);
    magnitude += m;
  }
  total_ = total;
  magnitude_ = magnitude;
  return total;
}

// The bound of the last call to `bound` for the matchings that also lose
// every group in `lost` (undecided groups): each loses its extra cost, and
// the packed cycles through them no longer count.
double CycleBound::losing(const std::vector<int> &lost, double &magnitude) {
  double total = total_;
  magnitude = magnitude_;
  dropped_.clear();
  for (int g : lost) {
    const int packed = claim_[g];
    if (packed >= 0 && std::find(dropped_.begin(), dropped_.end(), packed) == dropped_.end()) {
      dropped_.push_back(packed);
      total -= packedExtra_[packed];
    }
  }
  for (int g : lost) {
    total += groups_.extra[g];
    magnitude += groups_.magnitude[g];
  }
  return total;
}

void CycleBound::narrowFrontier(Frontier &f, double limit) {
  const Problem &p = problem_;
  auto below = [&](double bound, double magnitude) { return bounds_.wholeMayBeBelow(bound, magnitude, limit); };
  double magnitude;
  for (int i : state_.frontier()) {
    // Away from every placed neighbour's image: the groups to them lost.
    lost_.clear();
    for (int gi : p.nodeGroups[i])
      if (state_.image[p.groups[gi].u == i ? p.groups[gi].v : p.groups[gi].u] >= 0) lost_.push_back(gi);
    const double far = losing(lost_, magnitude);
    if (!below(far, magnitude)) f.farPlacement[i] = kInf;
    for (int q = f.first[i]; q < f.last[i]; ++q) {
      Option &o = f.options[q];
      if (o.key == kInf) continue;
      lost_.clear();
      double extra = 0;
      if (o.target < 0) {
        // Deleted: every group at i lost, and the node's own extra cost.
        lost_ = p.nodeGroups[i];
        extra = bounds_.nodeDeletion(i) - bounds_.cheapestNodeAlone(i);
      } else {
        for (int gi : p.nodeGroups[i]) {
          const PatternGroup &g = p.groups[gi];
          const int x = state_.image[g.u == i ? g.v : g.u];
          if (x >= 0 && !joined(gi, i, o.target, x)) lost_.push_back(gi);
        }
        if (lost_.empty()) continue;
      }
      const double bound = losing(lost_, magnitude) + extra;
      if (!below(bound, magnitude + std::fabs(extra))) o.key = kInf;
    }
  }
}

}  // namespace kestrel
