#include "branch_and_bound.h"

#include <cmath>

namespace kestrel {
namespace {

constexpr double kInf = HUGE_VAL;
// Searches below widening limits before the unlimited one (see searchInBands).
constexpr int kBands = 16;

}  // namespace

BranchAndBound::BranchAndBound(const Problem &problem, const SearchParams &params)
    : problem_(problem),
      params_(params),
      state_(problem),
      marks_(problem.n2),
      bounds_(problem, state_, marks_),
      ordering_(problem, state_, bounds_, marks_) {
  const int n1 = problem.n1;
  frontier_.first.assign(n1, 0);
  frontier_.last.assign(n1, 0);
  frontier_.cheapest.assign(n1, 0);
  frontier_.farPlacement.assign(n1, kInf);
  frontier_.placement.assign(n1, kInf);
  frontier_.deletion.assign(n1, kInf);
  branches_.resize(n1 + 1);
}

BranchAndBound::Outcome BranchAndBound::run(const Cuts &cuts, int index) {
  cuts_ = &cuts;
  solutionIndex_ = index;
  searchNodes_ = 0;
  found_ = false;
  bestCost_ = kInf;
  limit_ = kInf;
  stopped_ = false;
  if (!std::isfinite(problem_.constant)) return Outcome::None;
  bounds_.startRound(cuts);
  lastProgress_ = Clock::now();
  if (expired()) return Outcome::TimedOutEmpty;
  // A first dive gives an incumbent; the full search then starts with a
  // finite bound, which also guides the choice of the first node.
  diving_ = true;
  diveFound_ = false;
  descend(0);
  diving_ = false;
  diveFound_ = false;
  if (!stopped_) searchInBands();
  if (stopped_) return found_ ? Outcome::Feasible : Outcome::TimedOutEmpty;
  return found_ ? Outcome::Optimal : Outcome::None;
}

// The full search. When the incumbent lies far above the root bound (with
// creation costs of 1e9, a dive that needed several deletions), first look
// only for matchings below root bound + step / 2, then + 3 steps / 2, ...:
// each such search prunes hard, and the first band that holds a matching
// ends with that band's optimum, which is the overall optimum.
void BranchAndBound::searchInBands() {
  const double incumbent = bestCost_;
  const double root = bounds_.rootBound();
  const double step = bounds_.creationStep();
  if (step > 0 && std::isfinite(root)) {
    for (int band = 0; band < kBands && !stopped_; ++band) {
      // Room for m = 0, 1, 2, 3, 6, 12, ... steps, plus half a step: the
      // bound charges a forced edge deletion half at each end, so a lone
      // half step beyond m steps already leaves the band.
      const double m = band < 4 ? band : 3 * std::ldexp(1.0, band - 3);
      const double bandLimit = root + step * (m + 0.5);
      if (!(bandLimit < incumbent)) break;
      limit_ = bandLimit;
      descend(0);
      if (bestCost_ < bandLimit) return;  // found below the limit: optimal unless stopped
      limit_ = incumbent;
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
    progress.bestCost = found_ ? bestCost_ + problem_.constant : kInf;
    progress.searchLimit = limit_ + problem_.constant;
    params_.onProgress(progress);
  }
}

void BranchAndBound::reachLeaf() {
  if (!state_.coversEverythingRequired()) return;
  if (cuts_->repeats(state_.image)) return;
  if (state_.cost < limit_) {
    bestCost_ = limit_ = state_.cost;
    bestNodes_ = state_.image;
    bestEdges_ = state_.edgeImage;
    found_ = true;
    if (diving_) diveFound_ = true;
  }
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
  if (!(base < limit_)) return;
  if (!bounds_.placementsFit(frontier_, limit_)) return;

  const int i = ordering_.pick(frontier_, base, limit_);
  if (i < 0) return;
  const double rest = base - frontier_.cheapest[i];
  std::vector<Option> &options = branches_[depth];
  ordering_.branches(i, frontier_, limit_ - rest, diving_, options);

  const double costBefore = state_.cost;
  for (std::size_t q = 0; q < options.size(); ++q) {
    const Option o = options[q];
    if (!(o.key < limit_ - rest)) break;
    state_.place(i, o.target, o.added);
    descend(depth + 1);
    state_.unplace(i, costBefore);
    if (stopped_ || diveFound_) return;
  }
}

}  // namespace kestrel
