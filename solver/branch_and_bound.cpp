#include "branch_and_bound.h"

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;
// Searches below widening limits before the unlimited one (see searchInBands):
// at most this many, each at most this many creation steps wider than the
// last unless its least left-out bound lies further, and taking in about one
// left-out bound per this many search nodes of the last band.
constexpr int kBands = 48;
constexpr double kBandWidening = 1;
constexpr std::uint64_t kLeftOutPerNode = 16;
// How many matchings a search remembers for the incumbents of later runs.
constexpr std::size_t kEarlierKept = 256;

}  // namespace

BranchAndBound::BranchAndBound(const Problem &problem, const SearchParams &params)
    : problem_(problem),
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

BranchAndBound::Outcome BranchAndBound::run(const Cuts &cuts, int index, int keep) {
  keep_ = keep;
  kept_.clear();
  cuts_ = &cuts;
  solutionIndex_ = index;
  searchNodes_ = 0;
  bandLimit_ = kInf;
  incumbentLimit_ = limit_ = capLimit_;
  stopped_ = false;
  lastCompletion_.clear();
  bounds_.startRound(cuts);
  seedFromEarlierRuns();
  lastProgress_ = Clock::now();
  if (expired()) return Outcome::TimedOutEmpty;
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
// creation costs of 1e9, a dive that needed several deletions; in graph-edit
// pairs, a completion of the root assignment), first look only for
// matchings below limits that widen from the root bound, each search pruning
// hard: the first band that holds a matching ends with that band's optimum,
// which is the overall optimum. Each band notes the bounds of what it left
// out (below the incumbent); the next band takes in at least the least of
// them, so that no band ends just short of the optimum by chance, and more
// of them as far as one creation step further while they are few against
// the search nodes the band spent.
void BranchAndBound::searchInBands() {
  const double root = bounds_.rootBound();
  const double step = bounds_.creationStep();
  if (step > 0 && std::isfinite(root)) {
    double bandLimit = bounds_.limitAbove(root);
    for (int band = 0; band < kBands && !stopped_; ++band) {
      if (!(bandLimit < incumbentLimit_)) break;
      leftOut_.start(bandLimit, step);
      const std::uint64_t nodesBefore = searchNodes_;
      bandLimit_ = limit_ = bandLimit;
      descend(0);
      bandLimit_ = kInf;
      limit_ = incumbentLimit_;
      // Everything left out costs at least the band's limit, and at least
      // the least bound left out.
      if (full() && (kept_.back().upper < bandLimit || kept_.back().upper <= leftOut_.floor())) return;
      const double least = leftOut_.reach(1);
      if (!std::isfinite(least)) break;  // nothing left out below the incumbent
      const std::uint64_t wanted = std::max<std::uint64_t>(1, (searchNodes_ - nodesBefore) / kLeftOutPerNode);
      const double reach = std::max(least, std::min(leftOut_.reach(wanted), bandLimit + kBandWidening * step));
      bandLimit = bounds_.limitAbove(reach);
    }
    if (stopped_) return;
  }
  descend(0);
}

void BranchAndBound::LeftOut::start(double base, double step) {
  base_ = base;
  floor_ = kInf;
  width_ = step / 16;
  count_.assign(kBins, 0);
  largest_.assign(kBins, -kInf);
}

void BranchAndBound::LeftOut::note(double bound, double surely) {
  floor_ = std::min(floor_, surely);
  if (!(bound >= base_) || !std::isfinite(bound)) return;
  const double at = (bound - base_) / width_;
  const int bin = at < kBins - 1 ? static_cast<int>(at) : kBins - 1;
  ++count_[bin];
  largest_[bin] = std::max(largest_[bin], bound);
}

double BranchAndBound::LeftOut::reach(std::uint64_t wanted) const {
  std::uint64_t seen = 0;
  double last = kInf;
  for (int bin = 0; bin < kBins && seen < wanted; ++bin) {
    if (count_[bin] == 0) continue;
    seen += count_[bin];
    last = largest_[bin];
  }
  return last;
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
  const Kept *seed = nullptr;
  for (const Kept &k : earlierKept_) {
    if (cuts_->repeats(k.matching.nodes)) continue;
    bool allowed = true;
    for (int i = 0; i < problem_.n1 && allowed; ++i)
      allowed = k.matching.nodes[i] < 0 || cuts_->allows(i, k.matching.nodes[i]);
    if (allowed && (seed == nullptr || exact_.compare(k.matching, seed->matching) < 0)) seed = &k;
  }
  if (seed == nullptr) return;
  kept_.push_back(*seed);
  if (full()) incumbentLimit_ = limit_ = std::min(capLimit_, seed->upper);
}

void BranchAndBound::reachLeaf() {
  if (!state_.coversEverythingRequired()) return;
  if (cuts_->repeats(state_.image)) return;
  const double error = bounds_.sumError(state_.costMagnitude);
  if (!(state_.cost - error < limit_)) return noteLeftOut(state_.cost, error);
  // Near the incumbent the sums cannot tell; the model's figures can.
  candidate_.nodes = state_.image;
  candidate_.edges = state_.edgeImage;
  for (int gi : assignedGroups_) {
    const PatternGroup &g = problem_.groups[gi];
    int x = state_.image[g.u], y = state_.image[g.v];
    if (x < 0 || y < 0) continue;
    groupChoice_.resize(g.edges.size());
    for (std::size_t r = 0; r < g.edges.size(); ++r) groupChoice_[r] = candidate_.edges[g.edges[r]];
    chooseGroupEdgesExactly(problem_, g, x, y, groupChoice_);
    for (std::size_t r = 0; r < g.edges.size(); ++r) candidate_.edges[g.edges[r]] = groupChoice_[r];
  }
  if (full() && exact_.compare(candidate_, kept_.back().matching) >= 0) return;
  if (!full() && params_.costCap && exact_.compareWith(candidate_, *params_.costCap) > 0) return;
  // The dive and the bands may come back to a node map already kept.
  for (const Kept &k : kept_)
    if (k.matching.nodes == candidate_.nodes) return;
  const double cost = exact_.cost(candidate_);
  if (!std::isfinite(cost)) return;  // beyond the range of costs that can be reported
  std::size_t at = kept_.size();
  while (at > 0 && exact_.compare(candidate_, kept_[at - 1].matching) < 0) --at;
  kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), Kept{candidate_, cost, state_.cost + error});
  if (earlierKept_.size() < kEarlierKept) earlierKept_.push_back(kept_[at]);
  if (kept_.size() > static_cast<std::size_t>(keep_)) kept_.pop_back();
  if (full()) {
    incumbentLimit_ = kept_.back().upper;
    limit_ = std::min(bandLimit_, incumbentLimit_);
  }
  if (diving_) diveFound_ = true;
}

// Places every unplaced node as completion_ says and offers the matching.
void BranchAndBound::tryCompletion() {
  const int n1 = problem_.n1;
  undo_.clear();
  for (int i = 0; i < n1; ++i) {
    if (state_.isPlaced(i)) continue;
    const int j = completion_[i];
    double added, key;
    if (j >= 0)
      bounds_.evaluatePlacement(i, j, added, key);
    else
      bounds_.evaluateDeletion(i, added, key);
    if (added == kInf) break;
    undo_.push_back({i, state_.cost, state_.costMagnitude});
    state_.place(i, j, added);
  }
  if (state_.placedCount == n1) reachLeaf();
  for (auto u = undo_.rbegin(); u != undo_.rend(); ++u) state_.unplace(u->node, u->cost, u->magnitude);
}

// A bound that a band's limit cut off (computed with rounding up to
// `error`), unless the incumbent would have cut it off too.
void BranchAndBound::noteLeftOut(double bound, double error) {
  if (bandLimit_ < kInf && bound - error < incumbentLimit_)
    leftOut_.note(bound, bound - error - bounds_.sumError(std::fabs(bound)));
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
  if (!(base < limit_ + error)) return noteLeftOut(base, error);
  double cleared;
  if (!bounds_.placementsFit(frontier_, limit_ + error, cleared)) return noteLeftOut(cleared, error);

  // The assignment's complete matching, where it gives one: a matching to
  // keep if cheaper, and the value to try first.
  const bool completed = bounds_.completion(completion_);
  if (completed && completion_ != lastCompletion_) {
    lastCompletion_ = completion_;
    tryCompletion();
    if (stopped_ || diveFound_) return;
    if (!(base < limit_ + error)) return;
  }

  const int i = ordering_.pick(frontier_, base, limit_ + error);
  if (i < 0) return noteLeftOut(limit_ + error, error);  // some node has no option below the limit
  const double rest = base - frontier_.cheapest[i];
  std::vector<Option> &options = branches_[depth];
  double leftOut;
  ordering_.branches(i, frontier_, limit_ + error - rest, diving_, options, leftOut);
  noteLeftOut(rest + leftOut, error);
  bool preferredFirst = false;
  if (completed) {
    const int want = lastCompletion_[i];
    for (std::size_t q = 0; q < options.size(); ++q)
      if (options[q].target == want) {
        std::rotate(options.begin(), options.begin() + static_cast<std::ptrdiff_t>(q),
                    options.begin() + static_cast<std::ptrdiff_t>(q) + 1);
        preferredFirst = q > 0;
        break;
      }
  }

  const double costBefore = state_.cost, magnitudeBefore = state_.costMagnitude;
  for (std::size_t q = 0; q < options.size(); ++q) {
    const Option o = options[q];
    if (!bounds_.mayBeBelow(o.key, limit_ + error - rest)) {
      noteLeftOut(rest + o.key, error);
      // The rest are in key order, but for the first when moved ahead.
      if (q == 0 && preferredFirst) continue;
      break;
    }
    state_.place(i, o.target, o.added);
    descend(depth + 1);
    state_.unplace(i, costBefore, magnitudeBefore);
    if (stopped_ || diveFound_) return;
  }
}

}  // namespace kestrel
