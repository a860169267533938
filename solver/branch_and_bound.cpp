#include "branch_and_bound.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "search_threads.h"

namespace kestrel {
namespace {

// How many matchings a search remembers for the incumbents of later runs.
constexpr std::size_t kEarlierKept = 256;

// Restart budgets follow the sequence 1 1 2 1 1 2 4 1 1 2 1 1 2 4 8 ...
// (the dive takes the first term, restart k the next): many short runs,
// now and then a long one, and the budget of some round eventually exceeds
// any search. A run that ends before its budget was complete.
std::uint64_t restartSequence(std::uint64_t k) {
  for (;;) {
    std::uint64_t half = 1;  // the smallest power of two with 2 * half - 1 >= k
    while (2 * half - 1 < k) half *= 2;
    if (k == 2 * half - 1) return half;
    k -= half - 1;
  }
}

// Search nodes per unit of that sequence: a few hundred, and room for a
// dive through every pattern node several times over.
// Where more than one thread may run, the restarts stop after this many
// search nodes and the full search follows, which goes over to the threads.
// Restarts that remember what failed and learn where (the ordering's
// weights) refute near misses many times faster than a search from scratch
// on several threads, so they run for a while (a few seconds on one core)
// before a proof is shared out.
constexpr std::uint64_t kRestartNodesBeforeThreads = 400000;

std::uint64_t restartUnit(const SearchParams &params, int patternNodes) {
  if (params.restartUnit != 0) return params.restartUnit;
  return std::max<std::uint64_t>(200, 4 * (static_cast<std::uint64_t>(patternNodes) + 1));
}

}  // namespace

BranchAndBound::BranchAndBound(const Problem &problem, const SearchParams &params, const Problem *whole)
    : problem_(problem),
      whole_(whole),
      params_(params),
      state_(problem),
      marks_(problem.n2),
      bounds_(problem, state_, marks_),
      cycleBound_(problem, state_, bounds_),
      treeBound_(problem, state_, bounds_, cycleBound_.groupCosts()),
      pieceBound_(problem, state_, bounds_, params),
      ordering_(problem, state_, bounds_, marks_),
      exact_(problem),
      nogoods_(problem.n2) {
  const int n1 = problem.n1;
  frontier_.reset(n1);
  branches_.resize(n1 + 1);
  around_.resize(n1 + 1);
  loops_.resize(n1 + 1);
  // Matchings that cost exactly the cap are allowed: the limit lies above.
  if (params.costCap) capLimit_ = bounds_.limitAbove(exact_.searchScaleAbove(*params.costCap));
  for (std::size_t gi = 0; gi < problem.groups.size(); ++gi)
    if (problem.groups[gi].edges.size() > 1 || problem.mustCoverEdgeCount > 0)
      assignedGroups_.push_back(static_cast<int>(gi));
}

// What every search of a round starts from: nothing kept, no limit but the
// cap, the tables of the cuts.
void BranchAndBound::startRound(const Cuts &cuts, int index, int keep) {
  keep_ = wanted_ = keep;
  kept_.clear();
  bounded_ = false;
  runLimit_ = capLimit_;
  cuts_ = &cuts;
  solutionIndex_ = index;
  searchNodes_ = 0;
  shared_ = nullptr;
  bandLimit_ = kInf;
  incumbentLimit_ = limit_ = capLimit_;
  stopped_ = budgetSpent_ = false;
  lastCompletion_.clear();
  // (Not in the parts of a split search: each is a search of its own,
  // whose set-up the estimates' second working out would add to, where few
  // and dear deletions leave them little to find.)
  bounds_.startRound(cuts, !whole_);
  if (cycleBound_.active()) cycleBound_.startRound();
  // Pieces pay for themselves where earlier solutions under cuts 2 and 3
  // used up the real occurrences (not in the parts of a split search,
  // where deletions are few and dear).
  pieceBound_.startRound(cuts, index >= 2 && params_.cut != CutKind::SameNodeMap && !whole_);
  lastProgress_ = Clock::now();
}

BranchAndBound::Outcome BranchAndBound::run(const Cuts &cuts, int index, int wanted, int mostKept,
                                            const Start &start) {
  startRound(cuts, index, std::max(std::max(1, wanted), mostKept));
  wanted_ = std::max(1, wanted);
  // What is left costs at least the floor: nothing within the cap.
  if (start.floor && params_.costCap && exact_.compareWith(start.floor->matching, *params_.costCap) > 0)
    return Outcome::None;
  // Likewise when what earlier runs ruled out reaches past the cap.
  if (!(start.floorSum < capLimit_)) return Outcome::None;
  floorSum_ = std::max(start.floorSum, start.floor ? start.floor->upper : -kInf);
  bandsCleared_ = -kInf;
  runLimit_ = std::min(capLimit_, start.below);
  incumbentLimit_ = limit_ = runLimit_;
  if (start.carried) {
    kept_ = *start.carried;  // in order already
    if (start.carriedBounded && !kept_.empty()) {
      bounded_ = true;
      incumbentLimit_ = limit_ = std::min(runLimit_, kept_.back().upper);
    }
    tighten();
  }
  seedFromEarlierRuns();
  if (expired()) return kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;
  // A first dive gives an incumbent; the full search then starts with a
  // finite bound, which also guides the choice of the first node.
  // (Not needed when an earlier run left one.)
  diving_ = true;
  diveFound_ = false;
  bandsSearched_ = 0;
  // Learning where the pattern fails pays where finding any matching is hard:
  // with undeletable edges (deletions that cannot be costed away).
  ordering_.setLearning(bounds_.filter().active());
  if (kept_.empty()) {
    budgetEnd_ = restartUnit(params_, problem_.n1);
    descend(0);
    budgetEnd_ = 0;
    abandoned_ = false;
  }
  diving_ = false;
  diveFound_ = false;
  const bool none = !stopped_ && kept_.empty() && !searchWithRestarts();
  ordering_.setLearning(false);
  if (none) return Outcome::None;
  nodesBeforeFullSearch_ = searchNodes_;
  if (!stopped_) searchInBands();
  nodesBeforeFullSearch_ = 0;
  if (budgetSpent_) return Outcome::Unfinished;
  if (stopped_) return kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;
  return kept_.empty() ? Outcome::None : Outcome::Optimal;
}

// The full search. When the incumbent lies far above the root bound (with
// creation costs of 1e9, a dive that needed several deletions), first look
// only for matchings below root bound + step / 2, then + 3 steps / 2, ...:
// each such search prunes hard, and the first band that holds a matching
// ends with that band's optimum, which is the overall optimum.
double BranchAndBound::bandLimit(int band) {
  const double root = std::max(bounds_.rootBound(), floorSum_);
  const double step = bounds_.creationStep();
  if (!(step > 0) || !std::isfinite(root) || band >= kBands) return std::nan("");
  // Room for m = 0, 1, 2, 3, 6, 12, ... steps, plus half a step. Where the
  // costs take few distinct values, many matchings share each cost and each
  // band costs several times the one before (graph-edit pairs: four times
  // per step): there one step at a time, m = 0, 1, ..., 11, 12, 24, ..., is
  // the least work in all and ends at most a step past the optimum. The
  // half step: the bound
  // charges a forced edge deletion half at each end, so a lone half step
  // beyond m steps already leaves the band. Matchings at exactly that
  // half step are common (graph-edit pairs with a few costs: root bound and
  // optimum both multiples of half steps) and the band takes them in, with a
  // little room over the sums' rounding, so that it can end with them.
  const bool few = bounds_.fewCostValues();
  if (!few && band >= kBands - 8) return std::nan("");
  const double m = few ? (band < 12 ? band : 3 * std::ldexp(1.0, band - 10)) : band < 4 ? band : 3 * std::ldexp(1.0, band - 3);
  return root + step * (m + 0.5 + 1.0 / 64);
}

void BranchAndBound::searchInBands() {
  bandsSearched_ = 0;
  if (!std::isnan(bandLimit(0))) {
    for (int band = 0; band < kBands && !stopped_; ++band) {
      bandsSearched_ = band;
      const double bandLimit = this->bandLimit(band);
      if (!(bandLimit < incumbentLimit_)) break;
      bandLimit_ = limit_ = bandLimit;
      descend(0);
      bandLimit_ = kInf;
      limit_ = incumbentLimit_;
      // Everything left out costs at least the band's limit.
      if (full() && kept_.back().upper < bandLimit) return;
      if (!stopped_) bandsCleared_ = bandLimit;
    }
    if (stopped_) return;
  }
  descend(0);
}

// Where the dive found nothing, finding any matching is the hard part, and a
// depth-first search that went wrong near the top may spend ages below. So
// search again and again, each time with another order of ties and a budget
// of search nodes from restartSequence, remembering what each run showed to
// lead nowhere, until a run finds a matching or ends within its budget;
// such a run was complete. False when it found none: no matching lies below
// the limit. The node budget for going over to threads does not count here:
// the restarts run on this thread alone, so their answer does not depend on
// the threads (see kRestartNodesBeforeThreads for when they stop early).
bool BranchAndBound::searchWithRestarts() {
  recording_ = true;
  const std::uint64_t threadBudget = nodeBudget_;
  nodeBudget_ = UINT64_MAX;
  bool found = true;
  const std::uint64_t start = searchNodes_;
  const std::uint64_t handOver = params_.threads == 1 ? UINT64_MAX : kRestartNodesBeforeThreads;
  for (int round = 1;; ++round) {
    ordering_.setShuffle(static_cast<std::uint64_t>(round));
    ordering_.setDeferHanging(round % 2 == 0);
    budgetEnd_ = searchNodes_ + restartUnit(params_, problem_.n1) * restartSequence(static_cast<std::uint64_t>(round) + 1);
    abandoned_ = false;
    descend(0);
    const bool complete = !abandoned_;
    budgetEnd_ = 0;
    abandoned_ = false;
    if (stopped_ || !kept_.empty()) break;
    if (complete) {
      found = false;
      break;
    }
    if (searchNodes_ - start >= handOver) break;
  }
  ordering_.setShuffle(0);
  ordering_.setDeferHanging(true);
  recording_ = false;
  decisions_.clear();
  nogoods_.clear();
  nodeBudget_ = threadBudget;
  return found;
}

double BranchAndBound::provenFloor() const {
  const double floor = std::max(bandsCleared_, floorSum_);
  if (!std::isfinite(floor)) return -kInf;
  // No matching sums below it; the exact costs may lie lower by the
  // rounding of those sums.
  return floor - bounds_.sumError(std::fabs(floor) + (kept_.empty() ? 0.0 : std::fabs(kept_.front().upper)));
}

bool BranchAndBound::expired() const { return params_.deadline && Clock::now() >= *params_.deadline; }

void BranchAndBound::tick() {
  Clock::time_point now = Clock::now();
  if (params_.deadline && now >= *params_.deadline) stopped_ = true;
  if (onTick_ && onTick_(searchNodes_)) stopped_ = true;
  if (params_.onProgress && !splitOut_ && now - lastProgress_ >= params_.progressInterval) {
    lastProgress_ = now;
    Progress progress;
    progress.solution = solutionIndex_;
    progress.searchNodes = searchNodes_;
    progress.bestCost = kept_.empty() ? kInf : kept_.front().cost;
    progress.searchLimit = std::isinf(limit_) ? kInf : std::ldexp(limit_, problem_.costScale) + problem_.costOffset;
    params_.onProgress(progress);
  }
}

bool BranchAndBound::keeps(const std::vector<int> &nodes) const {
  for (const Kept &k : kept_)
    if (k.matching.nodes == nodes) return true;
  return false;
}

void BranchAndBound::seedFromEarlierRuns() {
  tidyEarlierKept();
  for (const Kept &k : earlierKept_) {
    if (bounded_ && exact_.compare(k.matching, kept_.back().matching) >= 0) break;
    if (keeps(k.matching.nodes)) continue;
    candidate_ = k.matching;
    keepCandidate(k.cost, k.upper);
  }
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

void BranchAndBound::remember(const std::vector<Kept> &matchings) {
  earlierKept_.insert(earlierKept_.end(), matchings.begin(), matchings.end());
}

const std::vector<BranchAndBound::Kept> &BranchAndBound::earlierAllowed(const Cuts &cuts) {
  cuts_ = &cuts;
  tidyEarlierKept();
  return earlierKept_;
}

BranchAndBound::Kept BranchAndBound::keptOf(const Matching &m) const {
  double sum = 0, magnitude = 0;
  auto add = [&](double v) {
    sum += v;
    magnitude += std::fabs(v);
  };
  for (int i = 0; i < problem_.n1; ++i) add(m.nodes[i] < 0 ? problem_.nodeDel[i] : problem_.sub(i, m.nodes[i]));
  for (int k = 0; k < problem_.e1; ++k) add(m.edges[k] < 0 ? problem_.edgeDel[k] : problem_.edge(k, m.edges[k]));
  return Kept{m, exact_.cost(m), sum + bounds_.sumError(magnitude)};
}

// Keeps candidate_ (cheaper than the last kept if bounded, and new), whose
// sum lies below `upper`.
void BranchAndBound::keepCandidate(double cost, double upper) {
  // After those that cost no more.
  auto at = std::upper_bound(kept_.begin(), kept_.end(), candidate_, [this](const Matching &m, const Kept &k) {
    return exact_.compare(m, k.matching) < 0;
  });
  kept_.insert(at, Kept{candidate_, cost, upper});
  tighten();
}

// Once the kept matchings make the solutions wanted (or are as many as may
// be kept), only something cheaper than the last of those can change them:
// the rest is let go, and the search looks below it.
void BranchAndBound::tighten() {
  std::size_t end = solutionsEnd();
  if (end == 0 && kept_.size() >= static_cast<std::size_t>(keep_)) end = keep_;
  if (end == 0 || (bounded_ && end == kept_.size())) return;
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

void BranchAndBound::reachLeaf() {
  if (splitOut_) return;  // a split only lists subtrees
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
  if (tieReference_) {
    if (exact_.compare(candidate_, *tieReference_) != 0) return;
    const double cost = exact_.cost(candidate_);
    if (!std::isfinite(cost) || keeps(candidate_.nodes)) return;  // (offered early, then reached)
    kept_.push_back(Kept{candidate_, cost, state_.cost + error});
    if (kept_.size() == tiesWanted_) stopped_ = true;
    return;
  }
  if (full() && exact_.compare(candidate_, kept_.back().matching) >= 0) return;
  if (!full() && params_.costCap && exact_.compareWith(candidate_, *params_.costCap) > 0) return;
  // The dive and the bands may come back to a node map already kept.
  if (keeps(candidate_.nodes)) return;
  const double cost = exact_.cost(candidate_);
  if (!std::isfinite(cost)) return;  // beyond the range of costs that can be reported
  if (shared_) shared_->offer(Kept{candidate_, cost, state_.cost + error}, exact_);
  keepCandidate(cost, state_.cost + error);
  earlierKept_.push_back(Kept{candidate_, cost, state_.cost + error});
  if (earlierKept_.size() >= 2 * kEarlierKept) tidyEarlierKept();
  if (diving_) diveFound_ = true;
}

// Placements made outside descend's own loop (a subtree's path, an
// assignment's completion), taken back newest first.
void BranchAndBound::placeRecorded(int i, int j, double added) {
  undo_.push_back({i, state_.cost, state_.costMagnitude});
  state_.place(i, j, added);
}

void BranchAndBound::takeBackTo(std::size_t mark) {
  for (; undo_.size() > mark; undo_.pop_back())
    state_.unplace(undo_.back().node, undo_.back().cost, undo_.back().magnitude);
}

// The bounds that follow the pattern's structure (cycles that must lose a
// group, trees that must lie next to their placed parents): false when one
// shows that nothing here comes below the limit.
bool BranchAndBound::structureAllows() {
  // With no limit (nothing found yet, no cap) only what no matching of
  // finite cost can do prunes: a cycle that may lose no edge and no longer
  // closes around the node just placed.
  if (std::isinf(limit_))
    return path_.empty() || !cycleBound_.active() || cycleBound_.rigidCyclesFit(path_.back().node, bounds_.filter());
  double magnitude;
  // The tree bound first: where both run (small targets) it prunes far more
  // often, and the cycle bound's narrowing is only wanted where it does not.
  // Where the assignment already prices every unplaced node on every free
  // target (graph-edit pairs), the trees add next to nothing to it.
  if (treeBound_.active() && !(problem_.mode == MatchMode::GraphEdit && bounds_.listsEveryTarget())) {
    const double bound = treeBound_.bound(magnitude);
    if (!bounds_.wholeMayBeBelow(bound, magnitude, limit_)) return false;
  }
  if (cycleBound_.active()) {
    const double bound = cycleBound_.bound(magnitude);
    if (!bounds_.wholeMayBeBelow(bound, magnitude, limit_)) return false;
    cycleBound_.narrowFrontier(frontier_, limit_);
  }
  if (!pieceBound_.active() || recording_ || diving_) return true;
  const double bound = pieceBound_.bound(frontier_, magnitude);
  return bounds_.wholeMayBeBelow(bound, magnitude, limit_);
}

// Places every unplaced node as completion_ says and offers the matching.
void BranchAndBound::tryCompletion() {
  const int n1 = problem_.n1;
  const std::size_t mark = undo_.size();
  for (int i = 0; i < n1; ++i) {
    if (state_.isPlaced(i)) continue;
    const int j = completion_[i];
    double added, key;
    if (j >= 0)
      bounds_.evaluatePlacement(i, j, added, key);
    else
      bounds_.evaluateDeletion(i, added, key);
    if (added == kInf) break;
    placeRecorded(i, j, added);
  }
  if (state_.placedCount == n1) reachLeaf();
  takeBackTo(mark);
}

// Counts a search node: false when the search stops, or gives up, there.
bool BranchAndBound::countSearchNode() {
  if (stopped_) return false;
  if (budgetEnd_ != 0 && searchNodes_ >= budgetEnd_) {
    abandoned_ = true;
    return false;
  }
  if ((++searchNodes_ & 1023) == 0) {
    tick();
    if (stopped_) return false;
  }
  if (searchNodes_ - nodesBeforeFullSearch_ >= nodeBudget_ || searchNodes_ >= runBudget_) {
    budgetSpent_ = stopped_ = true;
    return false;
  }
  if (shared_) followSharedLimit();
  return true;
}

void BranchAndBound::descend(int depth) {
  if (!countSearchNode()) return;
  const int n1 = problem_.n1;
  if (splitOut_ && (depth == splitDepth_ || state_.placedCount == n1)) {
    splitOut_->push_back(path_);
    return;
  }
  if (state_.placedCount == n1) {
    reachLeaf();
    return;
  }
  if (problem_.mustCoverNodeCount - state_.mustCoverUsed > n1 - state_.placedCount) return;

  const double unplacedBound = bounds_.assess(frontier_);
  if (unplacedBound == kInf) {
    if (bounds_.wipedOut() >= 0) ordering_.noteFailure(bounds_.wipedOut());
    return;
  }
  const double base = state_.cost + unplacedBound;
  // Everything below is compared with the limit widened by the rounding of
  // this node's sums, so that only what surely cannot come below is pruned.
  const double error =
      bounds_.sumError(state_.costMagnitude + frontier_.magnitude + (std::isinf(limit_) ? 0.0 : std::fabs(limit_)));
  if (!(base < limit_ + error)) return;
  if (!bounds_.placementsFit(frontier_, limit_ + error)) return;
  if (!structureAllows()) return;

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
  if (i < 0) return;
  const double rest = base - frontier_.cheapest[i];
  std::vector<Option> &options = branches_[depth];
  ordering_.branches(i, frontier_, limit_ + error - rest, diving_, options);
  // The assignment, with i fixed to an option, bounds that child already:
  // the options it leaves, the most promising first (in key order where
  // it does not tell them apart).
  for (Option &o : options) o.bound = bounds_.boundWith(i, o.target);
  std::erase_if(options, [&](const Option &o) { return bounds_.onCostGrid(o.bound) >= limit_ + error; });
  std::stable_sort(options.begin(), options.end(), [](const Option &a, const Option &b) { return a.bound < b.bound; });
  if (completed) {
    const int want = lastCompletion_[i];
    for (std::size_t q = 0; q < options.size(); ++q)
      if (options[q].target == want) {
        std::rotate(options.begin(), options.begin() + static_cast<std::ptrdiff_t>(q),
                    options.begin() + static_cast<std::ptrdiff_t>(q) + 1);
        break;
      }
  }

  // What assess charged the unplaced neighbours of i, which placing i
  // brings to the frontier: see placementMayBeBelow.
  std::vector<std::pair<int, double>> &around = around_[depth];
  around.clear();
  for (int b : problem_.neighbours[i])
    if (!state_.isPlaced(b)) around.push_back({b, frontier_.cheapest[b]});

  // Pieces of the pattern left unplaced pay for themselves (cuts 2 and 3);
  // not while the ordering learns, whose lessons follow the nodes visited,
  // nor for the leaves and the subtrees of a split.
  const bool pieces = pieceBound_.active() && !recording_ && !diving_ && !std::isinf(limit_) &&
                      state_.placedCount + 1 < n1 && !(splitOut_ && depth + 1 >= splitDepth_);
  if (pieces) pieceBound_.prepareChildren(frontier_, i, depth);

  const double costBefore = state_.cost, magnitudeBefore = state_.costMagnitude;
  Loop &loop = loops_[depth];
  loop.node = i;
  loop.end = options.size();
  for (std::size_t q = 0; q < loop.end; ++q) {
    const Option o = options[q];
    // (The limit may have fallen since the options were listed.)
    if (bounds_.onCostGrid(o.bound) >= limit_ + error || !bounds_.mayBeBelow(o.key, limit_ + error - rest)) continue;
    loop.at = q;
    if (q > 0 && hungry_ && hungry_->load(std::memory_order_relaxed) > 0) giveAway(depth);
    if (recording_ && nogoods_.forbids(i, o.target)) continue;
    state_.place(i, o.target, o.added);
    aroundNow_.clear();
    if (o.target < 0 && pieces)
      for (const auto &entry : around) aroundNow_.push_back(bounds_.frontierCheapest(entry.first));
    if (o.target >= 0 && !placementMayBeBelow(around, rest + o.added, error)) {
      state_.unplace(i, costBefore, magnitudeBefore);
      continue;
    }
    if (pieces && !pieceBound_.childMayBeBelow(depth, o.target, around, aroundNow_, limit_ + error)) {
      // Counted as a search node, as when a child is pruned on arrival, so
      // that the search goes over to the threads where it did without.
      countSearchNode();
      state_.unplace(i, costBefore, magnitudeBefore);
      if (stopped_ || abandoned_) return;
      continue;
    }
    path_.push_back({i, o.target, o.added});
    if (recording_) {
      nogoods_.decide(i, o.target);
      decisions_.push_back({i, o.target});
    }
    descend(depth + 1);
    if (recording_) {
      decisions_.pop_back();
      nogoods_.undo(i, o.target);
    }
    path_.pop_back();
    state_.unplace(i, costBefore, magnitudeBefore);
    if (abandoned_ && recording_) {
      // The options tried before this one were searched to the end.
      for (std::size_t r = 0; r < q; ++r)
        if (!nogoods_.forbids(i, options[r].target)) nogoods_.add(decisions_, i, options[r].target);
    }
    if (stopped_ || diveFound_ || abandoned_) return;
  }
}

// Just after a pattern node was placed, before the search goes deeper:
// whether the bound that assess will find there may still lie below the
// limit. The neighbours of the node just placed are charged their cheapest
// options now in place of what assess charged them before (`around`); every
// other unplaced node costs at least as much as before, so `withPlacement`
// (the sum of before, the placed node's cheapest option taken out and what
// placing it added put in) plus those rises bounds the sum there. `slack`
// covers the rounding of the sum before; the rises add their own. Many
// placements far from the images of the placed neighbours fail here,
// without a search node of their own.
bool BranchAndBound::placementMayBeBelow(const std::vector<std::pair<int, double>> &around, double withPlacement,
                                         double slack) {
  // With no cost below 0 no rise is below 0 either (unless a node shares
  // its excess: placing i takes the share of its excess that a neighbour
  // was charged off that neighbour): the sum so far bounds the whole, and
  // the first rise that clears the limit decides (unless which neighbour
  // runs out of options is being learned).
  const bool partialDecides = bounds_.noNegativeCosts() && !bounds_.sharesExcess() && !ordering_.learning();
  double value = withPlacement, magnitude = std::fabs(withPlacement);
  for (const auto &[b, before] : around) {
    const double now = bounds_.frontierCheapest(b);
    if (now == kInf) {
      ordering_.noteFailure(b);  // b's options ran out, as in assess
      return false;
    }
    aroundNow_.push_back(now);
    value += now - before;
    magnitude += std::fabs(now) + std::fabs(before);
    if (partialDecides && !(value - bounds_.sumError(magnitude) < limit_ + slack)) return false;
  }
  return value - bounds_.sumError(magnitude) < limit_ + slack;
}

// Hands the untried options of the shallowest level of this subtree that
// has some (and enough levels below) to threads out of work.
void BranchAndBound::giveAway(int depth) {
  for (int d = subtreeDepth_; d <= depth && d < problem_.n1 - 2; ++d) {
    Loop &loop = loops_[d];
    if (loop.at + 1 >= loop.end) continue;
    std::vector<Subtree> given;
    for (std::size_t q = loop.at + 1; q < loop.end; ++q) {
      const Option &o = branches_[d][q];
      given.emplace_back(path_.begin(), path_.begin() + d);
      given.back().push_back({loop.node, o.target, o.added});
    }
    loop.end = loop.at + 1;
    give_(std::move(given));
    return;
  }
}

// Parts of one search on several threads. A subtree is searched from the
// state its placements lead to, with nothing carried over from earlier
// searches of this object, so that the same subtree under the same fixed
// limit is always searched the same way.

void BranchAndBound::split(double limit, const Subtree &from, std::vector<Subtree> &out) {
  bandLimit_ = kInf;
  incumbentLimit_ = limit_ = limit;
  stopped_ = budgetSpent_ = false;
  const std::uint64_t budget = nodeBudget_;
  nodeBudget_ = UINT64_MAX;
  splitDepth_ = static_cast<int>(from.size()) + 1;
  splitOut_ = &out;
  enterSubtree(from);
  descend(splitDepth_ - 1);
  leaveSubtree();
  nodeBudget_ = budget;
  splitOut_ = nullptr;
  splitDepth_ = -1;
  bounds_.forgetWarmStarts();  // made under limits that may depend on timing
}

void BranchAndBound::startSubtrees(const Cuts &cuts, int index, int keep, SharedIncumbents *shared) {
  startRound(cuts, index, keep);
  shared_ = shared;
  nodeBudget_ = UINT64_MAX;
}

void BranchAndBound::enterSubtree(const Subtree &subtree) {
  bounds_.forgetWarmStarts();
  lastCompletion_.clear();
  path_ = subtree;
  subtreeDepth_ = static_cast<int>(subtree.size());
  undo_.clear();
  for (const Placement &p : subtree) placeRecorded(p.node, p.target, p.added);
}

void BranchAndBound::leaveSubtree() {
  takeBackTo(0);
  path_.clear();
}

void BranchAndBound::followSharedLimit() {
  const double shared = shared_->limit();
  if (shared < incumbentLimit_) {
    incumbentLimit_ = shared;
    limit_ = std::min(bandLimit_, incumbentLimit_);
  }
}

void BranchAndBound::searchSubtree(const Subtree &subtree, double bandLimit) {
  bandLimit_ = bandLimit;
  limit_ = std::min(bandLimit_, incumbentLimit_);
  enterSubtree(subtree);
  descend(static_cast<int>(subtree.size()));
  leaveSubtree();
  bandLimit_ = kInf;
  limit_ = incumbentLimit_;
}

void BranchAndBound::collectTies(const Subtree &subtree, double limit, const Matching &reference, std::size_t wanted) {
  kept_.clear();
  shared_ = nullptr;
  tieReference_ = &reference;
  tiesWanted_ = wanted;
  bandLimit_ = kInf;
  incumbentLimit_ = limit_ = limit;
  stopped_ = false;
  enterSubtree(subtree);
  descend(static_cast<int>(subtree.size()));
  leaveSubtree();
  tieReference_ = nullptr;
  // Having all the ties wanted is no interruption.
  if (kept_.size() == wanted && !expired()) stopped_ = false;
}

}  // namespace kestrel
