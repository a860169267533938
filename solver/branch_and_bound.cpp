#include "branch_and_bound.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;
// Searches below widening limits before the unlimited one (see searchInBands).
constexpr int kBands = 16;
// How many matchings a search remembers for the incumbents of later runs.
constexpr std::size_t kEarlierKept = 256;

}  // namespace

BranchAndBound::BranchAndBound(const Problem &problem, const SearchParams &params, const Problem *whole)
    : problem_(problem),
      whole_(whole),
      params_(params),
      state_(problem),
      marks_(problem.n2),
      bounds_(problem, state_, marks_),
      ordering_(problem, state_, bounds_, marks_),
      exact_(problem) {
  const int n1 = problem.n1;
  frontier_.first.assign(n1, 0);
  frontier_.last.assign(n1, 0);
  frontier_.cheapest.assign(n1, 0);
  frontier_.farPlacement.assign(n1, kInf);
  frontier_.placement.assign(n1, kInf);
  frontier_.deletion.assign(n1, kInf);
  branches_.resize(n1 + 1);
  // Matchings that cost exactly the cap are allowed: the limit lies above.
  if (params.costCap) capLimit_ = bounds_.limitAbove(exact_.searchScaleAbove(*params.costCap));
  for (std::size_t gi = 0; gi < problem.groups.size(); ++gi)
    if (problem.groups[gi].edges.size() > 1 || problem.mustCoverEdgeCount > 0)
      assignedGroups_.push_back(static_cast<int>(gi));
}

BranchAndBound::Outcome BranchAndBound::run(const Cuts &cuts, int index, int wanted, int mostKept,
                                            const Start &start) {
  const Kept *floor = start.floor;
  searchNodes_ = 0;
  kept_.clear();
  bounded_ = false;
  // What is left costs at least the floor: nothing within the cap.
  if (floor && params_.costCap && exact_.compareWith(floor->matching, *params_.costCap) > 0) return Outcome::None;
  floorSum_ = std::max(start.floorSum, floor ? floor->upper : -kInf);
  runLimit_ = std::min(capLimit_, start.below);
  wanted_ = std::max(1, wanted);
  mostKept_ = static_cast<std::size_t>(std::max(wanted_, mostKept));
  cuts_ = &cuts;
  solutionIndex_ = index;
  bandLimit_ = kInf;
  incumbentLimit_ = limit_ = runLimit_;
  stopped_ = false;
  bounds_.startRound(cuts);
  if (start.carried) {
    kept_ = *start.carried;  // in order already
    if (start.carriedBounded && !kept_.empty()) {
      bounded_ = true;
      incumbentLimit_ = limit_ = std::min(runLimit_, kept_.back().upper);
    }
    tighten();
  }
  seedFromEarlierRuns();
  lastProgress_ = Clock::now();
  if (expired()) return kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;
  // A first dive gives an incumbent; the full search then starts with a
  // finite bound, which also guides the choice of the first node.
  // (Not needed when an earlier run left one.)
  diving_ = true;
  diveFound_ = false;
  if (kept_.empty()) descend(0);
  diving_ = false;
  diveFound_ = false;
  if (!stopped_) searchInBands();
  if (stopped_) return kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;
  return kept_.empty() ? Outcome::None : Outcome::Optimal;
}

// The full search. When the incumbent lies far above the root bound (with
// creation costs of 1e9, a dive that needed several deletions), first look
// only for matchings below root bound + step / 2, then + 3 steps / 2, ...:
// each such search prunes hard, and the first band that holds a matching
// ends with that band's optimum, which is the overall optimum.
void BranchAndBound::searchInBands() {
  const double root = std::max(bounds_.rootBound(), floorSum_);
  const double step = bounds_.creationStep();
  if (step > 0 && std::isfinite(root)) {
    for (int band = 0; band < kBands && !stopped_; ++band) {
      // Room for m = 0, 1, 2, 3, 6, 12, ... steps, plus half a step: the
      // bound charges a forced edge deletion half at each end, so a lone
      // half step beyond m steps already leaves the band.
      const double m = band < 4 ? band : 3 * std::ldexp(1.0, band - 3);
      const double bandLimit = root + step * (m + 0.5);
      if (!(bandLimit < incumbentLimit_)) break;
      bandLimit_ = limit_ = bandLimit;
      descend(0);
      bandLimit_ = kInf;
      limit_ = incumbentLimit_;
      // Everything left out costs at least the band's limit.
      if (bounded_ && kept_.back().upper < bandLimit) return;
    }
    if (stopped_) return;
  }
  descend(0);
}

bool BranchAndBound::expired() const { return params_.deadline && Clock::now() >= *params_.deadline; }

void BranchAndBound::tick() {
  Clock::time_point now = Clock::now();
  if (params_.deadline && now >= *params_.deadline) stopped_ = true;
  if (params_.onProgress && now - lastProgress_ >= params_.progressInterval) {
    lastProgress_ = now;
    Progress progress;
    progress.solution = solutionIndex_;
    progress.searchNodes = searchNodes_;
    progress.bestCost = kept_.empty() ? kInf : kept_.front().cost;
    progress.searchLimit = std::isinf(limit_) ? kInf : std::ldexp(limit_, problem_.costScale) + problem_.costOffset;
    params_.onProgress(progress);
  }
}

void BranchAndBound::seedFromEarlierRuns() {
  tidyEarlierKept();
  for (const Kept &k : earlierKept_) {
    if (bounded_ && exact_.compare(k.matching, kept_.back().matching) >= 0) break;
    bool known = false;
    for (const Kept &other : kept_) known = known || other.matching.nodes == k.matching.nodes;
    if (known) continue;
    candidate_ = k.matching;
    keepCandidate(k.cost, k.upper);
  }
}

void BranchAndBound::remember(const std::vector<Kept> &matchings) {
  earlierKept_.insert(earlierKept_.end(), matchings.begin(), matchings.end());
}

const std::vector<BranchAndBound::Kept> &BranchAndBound::earlierAllowed(const Cuts &cuts) {
  cuts_ = &cuts;
  tidyEarlierKept();
  return earlierKept_;
}

// Keeps the cheapest kEarlierKept matchings that the cuts allow, each node
// map once, cheapest first (the cuts only grow: what they forbid now stays
// forbidden).
void BranchAndBound::tidyEarlierKept() {
  std::erase_if(earlierKept_, [this](const Kept &k) { return !cuts_->allowsMap(k.matching.nodes); });
  std::stable_sort(earlierKept_.begin(), earlierKept_.end(),
                   [this](const Kept &a, const Kept &b) { return exact_.compare(a.matching, b.matching) < 0; });
  std::set<std::vector<int>> seen;
  std::erase_if(earlierKept_, [&seen](const Kept &k) { return !seen.insert(k.matching.nodes).second; });
  if (earlierKept_.size() > kEarlierKept) earlierKept_.resize(kEarlierKept);
}

void BranchAndBound::reachLeaf() {
  if (!state_.coversEverythingRequired()) return;
  if (cuts_->repeats(state_.image)) return;
  const double error = bounds_.sumError(state_.costMagnitude);
  if (!(state_.cost - error < limit_)) return;
  // Near the incumbent the sums cannot tell; the model's figures can.
  candidate_.nodes = state_.image;
  candidate_.edges = state_.edgeImage;
  if (whole_) {
    // The whole problem may delete edges that this one must map.
    for (const PatternGroup &g : whole_->groups) {
      int x = state_.image[g.u], y = state_.image[g.v];
      if (x < 0 || y < 0) continue;
      groupChoice_.resize(g.edges.size());
      groupCost(*whole_, g, x, y, &groupChoice_);
      chooseGroupEdgesExactly(*whole_, g, x, y, groupChoice_);
      for (std::size_t r = 0; r < g.edges.size(); ++r) candidate_.edges[g.edges[r]] = groupChoice_[r];
    }
  } else {
    for (int gi : assignedGroups_) {
      const PatternGroup &g = problem_.groups[gi];
      int x = state_.image[g.u], y = state_.image[g.v];
      if (x < 0 || y < 0) continue;
      groupChoice_.resize(g.edges.size());
      for (std::size_t r = 0; r < g.edges.size(); ++r) groupChoice_[r] = candidate_.edges[g.edges[r]];
      chooseGroupEdgesExactly(problem_, g, x, y, groupChoice_);
      for (std::size_t r = 0; r < g.edges.size(); ++r) candidate_.edges[g.edges[r]] = groupChoice_[r];
    }
  }
  if (bounded_ && exact_.compare(candidate_, kept_.back().matching) >= 0) return;
  if (!bounded_ && params_.costCap && exact_.compareWith(candidate_, *params_.costCap) > 0) return;
  // The dive and the bands may come back to a node map already kept.
  for (const Kept &k : kept_)
    if (k.matching.nodes == candidate_.nodes) return;
  const double cost = exact_.cost(candidate_);
  if (!std::isfinite(cost)) return;  // beyond the range of costs that can be reported
  keepCandidate(cost, state_.cost + error);
  earlierKept_.push_back(Kept{candidate_, cost, state_.cost + error});
  if (earlierKept_.size() >= 2 * kEarlierKept) tidyEarlierKept();
  if (diving_) diveFound_ = true;
}

// Keeps candidate_ (cheaper than the last kept if bounded, and new), whose
// sum lies below `upper`.
void BranchAndBound::keepCandidate(double cost, double upper) {
  std::size_t at = kept_.size();
  while (at > 0 && exact_.compare(candidate_, kept_[at - 1].matching) < 0) --at;
  kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), Kept{candidate_, cost, upper});
  tighten();
}

// Once the kept matchings make the solutions wanted (or are as many as may
// be kept), only something cheaper than the last of those can change them:
// everything dearer is let go, and the search looks below it.
void BranchAndBound::tighten() {
  std::size_t end = solutionsEnd();
  if (end == 0 && kept_.size() >= mostKept_) end = mostKept_;
  if (end == 0 || (bounded_ && end == kept_.size())) return;
  // Ties with the last one needed stay: they cost no more.
  while (end < kept_.size() && exact_.compare(kept_[end].matching, kept_[end - 1].matching) <= 0) ++end;
  kept_.resize(end);
  bounded_ = true;
  incumbentLimit_ = std::min(runLimit_, kept_.back().upper);
  limit_ = std::min(bandLimit_, incumbentLimit_);
}

std::size_t BranchAndBound::solutionsEnd() {
  const CutKind kind = params_.cut;
  if (kind == CutKind::SameNodeMap)  // the kept node maps are all distinct
    return kept_.size() >= static_cast<std::size_t>(wanted_) ? wanted_ : 0;
  const std::size_t n2 = problem_.n2;
  solutionMark_.resize(kind == CutKind::UsedPairs ? problem_.n1 * n2 : n2);
  for (std::size_t q : solutionMarked_) solutionMark_[q] = 0;
  solutionMarked_.clear();
  int found = 0;
  for (std::size_t e = 0; e < kept_.size(); ++e) {
    const std::vector<int> &nodes = kept_[e].matching.nodes;
    auto at = [&](std::size_t i) { return kind == CutKind::UsedPairs ? i * n2 + nodes[i] : nodes[i]; };
    bool allowed = true;
    for (std::size_t i = 0; i < nodes.size() && allowed; ++i) allowed = nodes[i] < 0 || !solutionMark_[at(i)];
    if (!allowed) continue;
    if (++found == wanted_) return e + 1;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] >= 0) {
        solutionMark_[at(i)] = 1;
        solutionMarked_.push_back(at(i));
      }
  }
  return 0;
}

void BranchAndBound::descend(int depth) {
  if (stopped_) return;
  if ((++searchNodes_ & 1023) == 0) {
    tick();
    if (stopped_) return;
  }
  const int n1 = problem_.n1;
  if (state_.placedCount == n1) {
    reachLeaf();
    return;
  }
  if (problem_.mustCoverNodeCount - state_.mustCoverUsed > n1 - state_.placedCount) return;

  const double unplacedBound = bounds_.assess(frontier_);
  if (unplacedBound == kInf) return;
  const double base = state_.cost + unplacedBound;
  // Everything below is compared with the limit widened by the rounding of
  // this node's sums, so that only what surely cannot come below is pruned.
  const double error =
      bounds_.sumError(state_.costMagnitude + frontier_.magnitude + (std::isinf(limit_) ? 0.0 : std::fabs(limit_)));
  if (!(base < limit_ + error)) return;
  if (!bounds_.placementsFit(frontier_, limit_ + error)) return;

  const int i = ordering_.pick(frontier_, base, limit_ + error);
  if (i < 0) return;
  const double rest = base - frontier_.cheapest[i];
  std::vector<Option> &options = branches_[depth];
  ordering_.branches(i, frontier_, limit_ + error - rest, diving_, options);

  const double costBefore = state_.cost, magnitudeBefore = state_.costMagnitude;
  for (std::size_t q = 0; q < options.size(); ++q) {
    const Option o = options[q];
    if (!bounds_.mayBeBelow(o.key, limit_ + error - rest)) break;
    state_.place(i, o.target, o.added);
    descend(depth + 1);
    state_.unplace(i, costBefore, magnitudeBefore);
    if (stopped_ || diveFound_) return;
  }
}

}  // namespace kestrel
