#include "bounds.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "assignment.h"

namespace kestrel {
namespace {

// Placements kept as evaluated for patterns x targets of up to this many
// pairs (24 bytes each, per thread).
constexpr std::size_t kMostEvaluated = std::size_t{1} << 16;
// The target edge between two target nodes is looked up in a table on
// targets of up to this many nodes.
constexpr int kMostTableTargets = 512;
// The set-up table is filled a pattern node at a time, with the choices of
// all its edges at every target at hand: up to this many (12 bytes each;
// a node with more edges is worked out cell by cell).
constexpr std::size_t kMostSetUpChoices = std::size_t{1} << 20;
// A shared memo of estimate rows (EstimateMemo) holds at most this many
// keys in all (8 bytes each).
constexpr std::size_t kMostMemoCells = std::size_t{1} << 22;

// Whether some figure of the search is not 0 but so small that its halves
// and its parts of an excess may round to 0 (or lose bits below DBL_MIN).
bool hasTinyFigures(const Problem &p) {
  const double tiny = std::ldexp(DBL_MIN, 64);
  auto any = [tiny](const double *figures, std::size_t count) {
    for (std::size_t q = 0; q < count; ++q)
      if (figures[q] != 0 && std::fabs(figures[q]) < tiny) return true;
    return false;
  };
  return any(p.nodeSub, static_cast<std::size_t>(p.n1) * p.n2) ||
         any(p.edgeSub, static_cast<std::size_t>(p.e1) * p.e2) || any(p.nodeDel.data(), p.nodeDel.size()) ||
         any(p.edgeDel.data(), p.edgeDel.size());
}

// Whether every sum of at most `terms` figures of the search, and of their
// halves and their parts of 2^-fractionBits, is exact: all finite figures
// are whole multiples of 2^low (their lowest set bit), and such sums stay
// within 53 bits of 2^(low - 1 - fractionBits).
bool sumsAreExact(const Problem &p, double terms, int fractionBits, double &granule) {
  granule = 0;
  if (p.figuresRounded) return false;
  int low = INT_MAX;
  double largest = 0;
  auto scan = [&](const double *figures, std::size_t count) {
    for (std::size_t q = 0; q < count; ++q) {
      const double v = figures[q];
      if (!std::isfinite(v) || v == 0) continue;
      // |v| = significand * 2^(biased exponent - 1075), the significand
      // with its hidden bit where v is normal: the lowest set bit of v.
      const auto bits = std::bit_cast<std::uint64_t>(v);
      const int biased = static_cast<int>(bits >> 52 & 0x7ff);
      std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
      if (biased != 0) significand |= std::uint64_t{1} << 52;
      low = std::min(low, std::max(biased, 1) - 1075 + std::countr_zero(significand));
      largest = std::max(largest, std::fabs(v));
    }
  };
  scan(p.nodeSub, static_cast<std::size_t>(p.n1) * p.n2);
  scan(p.edgeSub, static_cast<std::size_t>(p.e1) * p.e2);
  scan(p.nodeDel.data(), p.nodeDel.size());
  scan(p.edgeDel.data(), p.edgeDel.size());
  if (low == INT_MAX) return true;  // all zero
  low -= fractionBits;
  if (low - 1 < DBL_MIN_EXP - DBL_MANT_DIG) return false;  // halves would leave the range
  granule = std::ldexp(1.0, low - 1);
  return largest * 4 * terms < std::ldexp(1.0, 52 + low);
}

// Costs that take at most this many distinct values count as few.
constexpr std::size_t kFewCostValues = 16;

// The distinct finite costs of the search (by magnitude, 0 left out) into
// `magnitudes`; false as soon as the costs take more than kFewCostValues
// distinct values.
bool fewCostMagnitudes(const Problem &p, std::vector<double> &magnitudes) {
  std::vector<double> seen;
  magnitudes.clear();
  auto scan = [&](const double *figures, std::size_t count) {
    for (std::size_t q = 0; q < count; ++q) {
      const double v = figures[q];
      if (!std::isfinite(v) || std::find(seen.begin(), seen.end(), v) != seen.end()) continue;
      seen.push_back(v);
      if (seen.size() > kFewCostValues) return false;
      if (v != 0 && std::find(magnitudes.begin(), magnitudes.end(), std::fabs(v)) == magnitudes.end())
        magnitudes.push_back(std::fabs(v));
    }
    return true;
  };
  return scan(p.nodeSub, static_cast<std::size_t>(p.n1) * p.n2) &&
         scan(p.edgeSub, static_cast<std::size_t>(p.e1) * p.e2) && scan(p.nodeDel.data(), p.nodeDel.size()) &&
         scan(p.edgeDel.data(), p.edgeDel.size());
}

}  // namespace

Bounds::Bounds(const Problem &problem, PartialMatching &state, TargetMarks &marks)
    : problem_(problem), state_(state), marks_(marks), filter_(problem) {
  state.observe(this);
  const Problem &p = problem;
  const int n1 = p.n1, n2 = p.n2;
  groupDeletion_.resize(p.groups.size());
  for (std::size_t gi = 0; gi < p.groups.size(); ++gi) {
    double c = 0;
    for (int k : p.groups[gi].edges) c += p.edgeDel[k];
    groupDeletion_[gi] = c;
  }
  nodeDeletion_.assign(n1, 0);
  halfEdgeDeletion_.assign(n1, 0);
  for (int i = 0; i < n1; ++i) {
    nodeDeletion_[i] = p.nodeDel[i] + (p.loopGroup[i] >= 0 ? groupDeletion_[p.loopGroup[i]] : 0.0);
    double h = 0;
    for (int gi : p.nodeGroups[i]) h += 0.5 * groupDeletion_[gi];
    halfEdgeDeletion_[i] = h;
  }
  setUpShares();
  // Each amount the search adds is a sum of the node's figure and at most
  // its edges' figures (parts of them, where nodes share their excess); a
  // bound sums one amount per pattern node.
  {
    const double terms = 2.0 * (n1 + p.e1) + 16;
    double finest = 1;
    for (double share : groupShare_)
      if (share > 0) finest = std::min(finest, share);
    // (Half a share of the excess: one bit past the share's; excess_ is
    // kept only where some node shares.)
    const int fractionBits = excess_.empty() ? 0 : 1 - std::ilogb(finest);
    if (!sumsAreExact(p, terms, fractionBits, granule_)) {
      granule_ = 0;
      relativeError_ = 2 * terms * (DBL_EPSILON / 2);
      // Only figures near the bottom of the range lose more than that (their
      // halves and shares leave the normal doubles); without them a sum of
      // amounts that are all 0 is exactly 0, and matchings that cost 0 tie
      // exactly.
      if (hasTinyFigures(p)) absoluteError_ = 4 * terms * DBL_TRUE_MIN;
      // Sums round anyway: each group carries a whole 1 / groups.
      for (int i = 0; i < n1; ++i)
        if (groupShare_[i] > 0) groupShare_[i] = 1.0 / static_cast<double>(p.nodeGroups[i].size());
    }
  }
  if (n2 <= kMostTableTargets && p.e2 <= INT16_MAX && p.mustCoverEdgeCount == 0) {
    edgeBetween_.assign(static_cast<std::size_t>(n2) * n2, -1);
    const GraphCosts &tg = p.model->target;
    for (int l = 0; l < p.e2; ++l) {
      const int x = tg.edgeSource[l], y = tg.edgeTarget[l];
      if (x == y) continue;
      for (int way = 0; way < (p.directed ? 1 : 2); ++way) {
        std::int16_t &at = edgeBetween_[static_cast<std::size_t>(way == 0 ? x : y) * n2 + (way == 0 ? y : x)];
        at = static_cast<std::int16_t>(at == -1 ? l : -2);
      }
    }
  }
  // Static estimate of each placement with all neighbours unplaced and
  // every target node free (the state is still empty). A node without
  // edges or loops is estimated at its substitution cost: no row kept.
  estimateRow_.assign(n1, -1);
  int rows = 0;
  for (int i = 0; i < n1; ++i)
    if (!p.nodeGroups[i].empty() || p.loopGroup[i] >= 0) estimateRow_[i] = rows++;
  estimates_.assign(static_cast<std::size_t>(rows) * n2, kInf);
  allowed_.assign(static_cast<std::size_t>(n1) * n2, 0);
  // A large table costs most of the set-up in assigning each node's edges
  // onto the target edges at each target. Where a node's edges may all be
  // deleted (so that no assignment is infeasible), each edge's own cheapest
  // choice bounds that assignment from below, which serves the estimates
  // (they order the targets and bound the nodes with no placed neighbour;
  // a placement's own cost is worked out when it is made).
  cheapSetUp_ = static_cast<std::size_t>(n1) * n2 >= kLargeTable;
  std::vector<double> keys(n2);
  for (int i = 0; i < n1; ++i) {
    double *row = estimateRow_[i] >= 0 ? estimates_.data() + static_cast<std::size_t>(estimateRow_[i]) * n2 : keys.data();
    setUpRow(i, row);
    for (int j = 0; j < n2; ++j) allowed_[index(i, j)] = row[j] < kInf;
  }
  cheapSetUp_ = false;
  // Pairs that no matching of finite cost uses count as forbidden.
  filter_.filter(allowed_);
  targetsByEstimate_.assign(n1, {});
  for (int i = 0; i < n1; ++i) {
    double *row = estimateRow_[i] < 0 ? nullptr : estimates_.data() + static_cast<std::size_t>(estimateRow_[i]) * n2;
    if (row != nullptr)
      for (int j = 0; j < n2; ++j)
        if (!allowed_[index(i, j)]) row[j] = kInf;
    sortByEstimate(i);
  }
  creationStep_ = kInf;
  for (double c : p.nodeDel)
    if (c > 0 && c < creationStep_) creationStep_ = c;
  for (double c : p.edgeDel)
    if (c > 0 && c < creationStep_) creationStep_ = c;
  if (creationStep_ == kInf) creationStep_ = 0;
  std::vector<double> magnitudes;
  fewCostValues_ = fewCostMagnitudes(p, magnitudes);
  if (fewCostValues_) findCostGrid(magnitudes);
  edgeCheapest_.assign(p.e1, kInf);
  for (int k = 0; k < p.e1; ++k) {
    double m = p.edgeDel[k];
    for (int l = 0; l < p.e2; ++l) m = std::min(m, p.edge(k, l));
    edgeCheapest_[k] = m;
  }
  for (int i = 0; i < n1; ++i) {
    double cheapest = p.nodeDel[i];
    for (int j = 0; j < n2; ++j) cheapest = std::min(cheapest, p.sub(i, j));
    double negative = std::max(0.0, -cheapest);
    auto addEdges = [&](int gi) {
      for (int k : p.groups[gi].edges) negative += std::max(0.0, -edgeCheapest_[k]);
    };
    for (int gi : p.nodeGroups[i]) addEdges(gi);
    if (p.loopGroup[i] >= 0) addEdges(p.loopGroup[i]);
    negativeTotal_ += negative;
  }
  // Placements are kept as worked out while the matrix stays small (the
  // search evaluates the same ones again and again: a child its parent's
  // options away from the last placement, assess what the test of a new
  // placement just worked out); the memory for that is taken once the
  // search has evaluated a quarter as many placements as it holds (a short
  // search, as on planted symbols, does without it and its clearing).
  if (static_cast<std::size_t>(n1) * n2 <= kMostEvaluated)
    evaluationsBeforeKeeping_ = static_cast<std::size_t>(n1) * n2 / 4 + 1;
  cheapestPlacement_.assign(n1, kInf);
  cheapestOption_.assign(n1, kInf);
  cheapestNodeCost_.assign(n1, kInf);
  countedMustPlace_.assign(n1, 0);
}

void Bounds::setUpShares() {
  const Problem &p = problem_;
  const int n1 = p.n1, n2 = p.n2;
  nodeBase_.assign(n1, 0);
  groupShare_.assign(n1, 0);
  auto nonNegative = [](const double *figures, std::size_t count) {
    for (std::size_t q = 0; q < count; ++q)
      if (!(figures[q] >= 0)) return false;
    return true;
  };
  // (Shared excess needs every excess >= 0 and every cost >= 0, so that a
  // key is a sum of amounts >= 0 whose rounding keyBelow can take off.)
  if (!nonNegative(p.nodeSub, static_cast<std::size_t>(n1) * n2) ||
      !nonNegative(p.edgeSub, static_cast<std::size_t>(p.e1) * p.e2) ||
      !nonNegative(p.nodeDel.data(), p.nodeDel.size()) || !nonNegative(p.edgeDel.data(), p.edgeDel.size()))
    return;
  excess_.assign(static_cast<std::size_t>(n1) * n2, kInf);
  for (int i = 0; i < n1; ++i) {
    double *row = excess_.data() + static_cast<std::size_t>(i) * n2;
    double base = kInf;
    for (int j = 0; j < n2; ++j) {
      row[j] = p.sub(i, j);
      if (row[j] < kInf) row[j] += loopCost(i, j);
      base = std::min(base, row[j]);
    }
    const std::size_t groups = p.nodeGroups[i].size();
    if (base == kInf || groups == 0) {
      std::fill(row, row + n2, 0.0);  // nothing shared
      continue;
    }
    bool any = false;
    for (int j = 0; j < n2; ++j) {
      row[j] -= base;
      any = any || row[j] > 0;
    }
    if (!any) continue;  // the same on every target it may go to: nothing to share
    nodeBase_[i] = base;
    groupShare_[i] = std::ldexp(1.0, -static_cast<int>(std::bit_width(groups - 1)));
  }
  // (Where no node shares, the keys are as without shares.)
  if (std::find_if(groupShare_.begin(), groupShare_.end(), [](double s) { return s > 0; }) == groupShare_.end())
    excess_.clear();
}

// What node i costs on a target (or deleted) at `cost`, as its own option
// counts it: all of it where it shares nothing; else its least cost and the
// part of its excess that its `open` groups to unplaced neighbours leave it
// (each carries a share of it, half of which comes back through the edge's
// half at this end).
double Bounds::nodePart(int i, double cost, int open) const {
  const double share = groupShare_[i];
  if (share == 0 || cost == kInf) return cost;
  return nodeBase_[i] + (1 - 0.5 * share * open) * (cost - nodeBase_[i]);
}

// The targets node i may go to, cheapest estimate first (ties in the
// order of the targets).
void Bounds::sortByEstimate(int i) {
  const Problem &p = problem_;
  std::vector<int> &list = targetsByEstimate_[i];
  list.clear();
  for (int j = 0; j < p.n2; ++j)
    if (allowed_[index(i, j)]) list.push_back(j);
  // (The listed targets' estimates: the row's, or the substitution costs.)
  const double *estimate = estimateRow_[i] >= 0 ? estimates_.data() + static_cast<std::size_t>(estimateRow_[i]) * p.n2
                                                : p.nodeSub + static_cast<std::size_t>(i) * p.n2;
  std::stable_sort(list.begin(), list.end(), [estimate](int a, int b) { return estimate[a] < estimate[b]; });
}

void Bounds::followCuts(const Cuts &cuts) {
  const Problem &p = problem_;
  const int n1 = p.n1, n2 = p.n2;
  std::vector<char> rowChanged(n1, 0);
  auto cell = [&](std::size_t c) -> double & {
    return estimates_[static_cast<std::size_t>(estimateRow_[c / n2]) * n2 + c % n2];
  };
  for (std::size_t c : followedCells_) {
    cell(c) = setUpEstimates_[c];
    rowChanged[c / n2] = 1;
  }
  followedCells_.clear();
  {
    cellNearCut_.assign(static_cast<std::size_t>(n1) * n2, 0);
    bool any = false;
    for (int b = 0; b < n1; ++b)
      for (int y = 0; y < n2; ++y) {
        if (cuts.allows(b, y)) continue;
        for (int i : p.neighbours[b])
          if (estimateRow_[i] >= 0)
            for (int j : p.targetNeighbours[y]) cellNearCut_[index(i, j)] = 1, any = true;
      }
    for (std::size_t c = 0; any && c < cellNearCut_.size(); ++c) {
      const int i = static_cast<int>(c / n2), j = static_cast<int>(c % n2);
      if (!cellNearCut_[c] || !allowed_[c]) continue;
      const double key = estimateAlone(i, j);
      if (key == cell(c)) continue;
      if (setUpEstimates_.empty()) {
        setUpEstimates_.assign(static_cast<std::size_t>(n1) * n2, kInf);
        for (int r = 0; r < n1; ++r)
          if (estimateRow_[r] >= 0)
            std::copy_n(estimates_.data() + static_cast<std::size_t>(estimateRow_[r]) * n2, n2,
                        setUpEstimates_.data() + static_cast<std::size_t>(r) * n2);
      }
      cell(c) = key;
      followedCells_.push_back(c);
      rowChanged[i] = 1;
    }
  }
  for (int i = 0; i < n1; ++i)
    if (rowChanged[i]) sortByEstimate(i);
}

void Bounds::startRound(const Cuts &cuts, bool followsCuts) {
  cuts_ = &cuts;
  const Problem &p = problem_;
  if (followsCuts || !followedCells_.empty()) followCuts(followsCuts ? cuts : Cuts(p.n1, p.n2, CutKind::SameNodeMap));
  for (int i = 0; i < p.n1; ++i) {
    cheapestPlacement_[i] = kInf;
    for (int j : targetsByEstimate_[i])
      if (cuts.allows(i, j)) {
        cheapestPlacement_[i] = placementEstimate(i, j);
        break;
      }
    cheapestOption_[i] = std::min(cheapestPlacement_[i], isolatedDeletion(i));
    double d = kInf;
    for (int j = 0; j < p.n2; ++j)
      if (placementEstimate(i, j) < kInf && cuts.allows(i, j)) d = std::min(d, p.sub(i, j) + loopCost(i, j));
    cheapestNodeCost_[i] = d;
  }
  classesBuilt_ = false;
  for (KeptCells &k : keptCells_) k.valid = false;  // made under other cuts
  // Placements kept from an earlier round were worked out under fewer cuts
  // (which the open edges' far ends follow): they would be lower than what
  // this round works out, and the search would depend on what this object
  // searched before.
  for (Evaluated &e : evaluated_) e.tick = 0;
  unplacedCheapest_.reset(p.n1);
  idleMustPlace_ = 0;
  std::fill(countedMustPlace_.begin(), countedMustPlace_.end(), 0);
  for (int i = 0; i < p.n1; ++i) standingChanged(i);
  idleSince_.clear();
  syncToken_ = 0;  // every Frontier fills its idle entries afresh
}

void Bounds::standingChanged(int i) {
  if (cuts_ == nullptr) return;  // no round yet: startRound takes every node in
  const bool idle = state_.isIdle(i);
  const bool mustPlace = idle && isolatedDeletion(i) == kInf;
  if (mustPlace != static_cast<bool>(countedMustPlace_[i])) {
    idleMustPlace_ += mustPlace ? 1 : -1;
    countedMustPlace_[i] = mustPlace;
  }
  if (classesBuilt_) idleClasses_.setPresent(i, idle);
  if (state_.isPlaced(i)) {
    unplacedCheapest_.set(i, 0);
  } else if (idle) {
    unplacedCheapest_.set(i, cheapestOption_[i]);
    idleSince_.push_back(i);
  }
  // A frontier node's term is renewed by the next assess.
}

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

std::uint64_t bitsOf(double v) {
  if (v == 0) v = 0;  // -0 and 0 count alike
  return std::bit_cast<std::uint64_t>(v);
}

}  // namespace

const IdleClasses *Bounds::idleClasses() {
  const int idle = problem_.n1 - state_.placedCount - static_cast<int>(state_.frontier().size());
  if (idle < idleClassesFrom_) return nullptr;
  if (!classesBuilt_) buildIdleClasses();
  return &idleClasses_;
}

// Nodes fall into one class when everything the bounds and the choice of
// the next node read of an idle node is the same: degree, deletion,
// cheapest option, and the targets by estimate with their estimates and
// whether the cuts allow them.
void Bounds::buildIdleClasses() {
  const Problem &p = problem_;
  const Cuts &cuts = *cuts_;
  auto same = [&](int a, int b) {
    if (p.degree[a] != p.degree[b] || isolatedDeletion(a) != isolatedDeletion(b) ||
        cheapestOption_[a] != cheapestOption_[b])
      return false;
    const std::vector<int> &ra = targetsByEstimate_[a], &rb = targetsByEstimate_[b];
    if (ra != rb) return false;
    for (int j : ra)
      if (placementEstimate(a, j) != placementEstimate(b, j) || cuts.allows(a, j) != cuts.allows(b, j)) return false;
    return true;
  };
  std::unordered_map<std::uint64_t, std::vector<int>> byKey;  // key -> first node of each class
  std::vector<int> classOf(p.n1);
  std::vector<char> present(p.n1);
  int classCount = 0;
  for (int i = 0; i < p.n1; ++i) {
    std::uint64_t h = mix(static_cast<std::uint64_t>(p.degree[i]), bitsOf(isolatedDeletion(i)));
    h = mix(h, bitsOf(cheapestOption_[i]));
    for (int j : targetsByEstimate_[i])
      h = mix(mix(h, static_cast<std::uint64_t>(j) * 2 + cuts.allows(i, j)), bitsOf(placementEstimate(i, j)));
    std::vector<int> &firsts = byKey[h];
    int c = -1;
    for (int first : firsts)
      if (same(first, i)) c = classOf[first];
    if (c < 0) {
      c = classCount++;
      firsts.push_back(i);
    }
    classOf[i] = c;
    present[i] = state_.isIdle(i);
  }
  idleClasses_.build(classOf, classCount, present);
  classesBuilt_ = true;
}

void Bounds::fillIdle(Frontier &f, int i) const {
  f.cheapest[i] = cheapestOption_[i];
  f.placement[i] = cheapestPlacement_[i];
  f.deletion[i] = isolatedDeletion(i);
}

// The largest amount, a whole fraction (up to 1/64) of the smallest cost,
// of which every cost is within a hair a whole multiple. A sum of the search
// adds at most `terms` costs (one per pattern element): it lies within that
// many hairs, and the rounding of such a sum, of a multiple.
void Bounds::findCostGrid(const std::vector<double> &values) {
  const Problem &p = problem_;
  if (values.empty()) return;
  const double smallest = *std::min_element(values.begin(), values.end());
  const double largest = *std::max_element(values.begin(), values.end());
  const double terms = p.n1 + p.e1 + 2.0;
  for (int parts = 1; parts <= 64; ++parts) {
    const double grid = smallest / parts;
    if (largest / grid > 1e6) return;  // too fine to be worth it
    double hair = 0;
    for (double v : values) hair = std::max(hair, std::fabs(v - std::round(v / grid) * grid));
    if (hair > 1e-9 * grid) continue;
    const double slack = terms * hair + terms * terms * 4 * DBL_EPSILON * largest;
    if (slack > grid / 16) return;
    costGrid_ = grid;
    gridSlack_ = slack;
    return;
  }
}

double Bounds::onCostGrid(double bound) const {
  if (costGrid_ == 0 || !std::isfinite(bound)) return bound;
  // (Never below `bound` itself, which holds on its own: a bound that lies
  // on the grid already would otherwise lose the slack.)
  return std::max(bound, std::ceil((bound - gridSlack_) / costGrid_) * costGrid_ - gridSlack_);
}

double Bounds::limitAbove(double value) const {
  if (!std::isfinite(value)) return value;
  if (relativeError_ == 0 && granule_ > 0 && std::fabs(value) < std::ldexp(granule_, 50))
    return (std::floor(value / granule_) + 1) * granule_;  // the next multiple up, exactly
  return std::nextafter(value + 2 * relativeError_ * std::fabs(value) + absoluteError_, HUGE_VAL);
}

double Bounds::rootBound() {
  double root = 0;
  for (int i = 0; i < problem_.n1; ++i) root += cheapestOption_[i];
  if (!std::isfinite(root) || state_.placedCount != 0) return root;
  Frontier f;
  f.reset(problem_.n1);
  if (assess(f) == kInf) return kInf;
  double margin = 0;
  const double lsap = assignmentBound(f, margin);
  return lsap - margin > root ? lsap - margin : root;
}

double Bounds::loopCost(int i, int j) const {
  int gi = problem_.loopGroup[i];
  return gi < 0 ? 0.0 : groupCost(problem_, problem_.groups[gi], j, j, nullptr);
}

void Bounds::evaluatePlacement(int i, int j, double &added, double &key) {
  if (evaluated_.empty()) {
    workOutPlacement(i, j, added, key);
    if (evaluationsBeforeKeeping_ > 0 && --evaluationsBeforeKeeping_ == 0)
      evaluated_.assign(static_cast<std::size_t>(problem_.n1) * problem_.n2, Evaluated{});
    return;
  }
  // What it read (i's neighbours, j's free neighbours) unchanged since the
  // value was kept: the same value.
  Evaluated &e = evaluated_[index(i, j)];
  if (std::max(state_.nearNodeChanged[i], state_.nearTargetChanged[j]) < e.tick) {
    added = e.added;
    key = e.key;
    return;
  }
  workOutPlacement(i, j, added, key);
  e = Evaluated{added, key, state_.clock + 1};
}

// The keys of placing i onto every target with nothing placed, as
// workOutPlacement works them out: each edge of i, taken alone, chooses its
// cheapest target edge at j (the first of equally cheap ones) or deletion,
// and one pass over the edge's row of costs finds that choice for every j.
// Where no two edges of i choose the same target edge, those choices are
// the least the edges cost together; where some do, that cell is worked out
// in full.
void Bounds::setUpPlacements(int i, double *keys) {
  const Problem &p = problem_;
  const int n2 = p.n2;
  const GraphCosts &tg = p.model->target;
  // i's edges in workOutPlacement's order, leaving ones (list 0) first,
  // with the shares of excess they carry.
  std::vector<OpenEdge> *lists = openEdges_;
  lists[0].clear();
  lists[1].clear();
  for (int gi : p.nodeGroups[i]) addOpenEdges(p.groups[gi], i);
  const std::size_t edges = lists[0].size() + lists[1].size();
  if (edges * n2 > kMostSetUpChoices) {
    for (int j = 0; j < n2; ++j) {
      double added;
      workOutPlacement(i, j, added, keys[j]);
    }
    return;
  }
  std::vector<double> own(edges * n2);
  std::vector<int> pick(edges * n2);
  std::size_t r = 0;
  for (int list = 0; list < 2; ++list)
    for (const OpenEdge &e : lists[list]) {
      double *o = own.data() + r * n2;
      int *at = pick.data() + r * n2;
      std::fill(o, o + n2, p.edgeDel[e.edge]);
      std::fill(at, at + n2, -1);
      const double *costs = p.edgeSub + static_cast<std::size_t>(e.edge) * p.e2;
      // Undirected: a target edge is at both its ends; directed: it leaves
      // its source (list 0) and enters its target (list 1). (With a share,
      // the other end's excess at the target edge's other end, as
      // openEdgeCost adds it.)
      const int *sources = tg.edgeSource.data(), *targets = tg.edgeTarget.data();
      for (int l = 0; l < p.e2; ++l) {
        const int x = sources[l], y = targets[l];
        if (x == y) continue;
        if (!p.directed || list == 0) {
          const double cost = e.costOn(costs, l, y);
          if (cost < o[x]) o[x] = cost, at[x] = l;
        }
        if (!p.directed || list == 1) {
          const double cost = e.costOn(costs, l, x);
          if (cost < o[y]) o[y] = cost, at[y] = l;
        }
      }
      ++r;
    }
  bool deletable[2] = {true, true};
  for (int list = 0; list < 2; ++list)
    for (const OpenEdge &e : lists[list]) deletable[list] = deletable[list] && p.edgeDel[e.edge] < kInf;
  std::vector<int> picks;
  for (int j = 0; j < n2; ++j) {
    double c = p.sub(i, j);
    if (c < kInf) c += loopCost(i, j);
    if (c == kInf) {
      keys[j] = kInf;
      continue;
    }
    double open[2] = {0, 0};
    for (int list = 0; list < 2; ++list) {
      const std::size_t first = list == 0 ? 0 : lists[0].size();
      picks.clear();
      for (std::size_t e = 0; e < lists[list].size(); ++e) {
        const double o = own[(first + e) * n2 + j];
        const int l = pick[(first + e) * n2 + j];
        if (o == kInf) {
          open[list] = kInf;
          break;
        }
        // Two edges want one target edge: on a large table, edges that may
        // all be deleted are bounded by their own choices all the same
        // (unless they cost alike there, see openEdgeCost, and then each
        // makes the first edge's choice); else the list is worked out in
        // full.
        auto alike = [&] {
          return o == own[first * n2 + j] && l == pick[first * n2 + j] && edgesCostAlike(lists[list], edgesAt(j, list == 0));
        };
        if (l >= 0 && std::find(picks.begin(), picks.end(), l) != picks.end() &&
            !(cheapSetUp_ && deletable[list] && !alike())) {
          open[list] = openEdgeCost(list, j);
          break;
        }
        open[list] += o;
        if (l >= 0) picks.push_back(l);
      }
    }
    const double sum = open[0] + open[1];
    if (sum == kInf)
      keys[j] = kInf;
    else if (excess_.empty())
      keys[j] = c + 0.5 * sum;
    else  // (as workOutPlacement: nothing placed, every group open)
      keys[j] = keyBelow(nodePart(i, c, static_cast<int>(p.nodeGroups[i].size())) + 0.0 + 0.5 * sum,
                         p.nodeGroups[i].size() + edges);
  }
}

// The figures that i's row of the set-up reads beyond the matrices and the
// structure, which problems sharing an estimate memo have in common: the
// creation costs of i's edges and loops, the shares of excess of i and its
// neighbours (with the loops that the neighbours' excess counts) and the
// rounding the keys allow for.
std::vector<double> Bounds::rowFigures(int i) const {
  const Problem &p = problem_;
  std::vector<double> from{relativeError_, excess_.empty() ? 0.0 : 1.0, groupShare_[i], nodeBase_[i]};
  auto loops = [&](int a) {
    if (p.loopGroup[a] >= 0)
      for (int k : p.groups[p.loopGroup[a]].edges) from.push_back(p.edgeDel[k]);
  };
  loops(i);
  for (int gi : p.nodeGroups[i]) {
    const PatternGroup &g = p.groups[gi];
    for (int k : g.edges) from.push_back(p.edgeDel[k]);
    const int b = otherEnd(g, i);
    from.push_back(groupShare_[b]);
    from.push_back(nodeBase_[b]);
    loops(b);
  }
  return from;
}

// setUpPlacements, or the row of the memo that has the same figures.
void Bounds::setUpRow(int i, double *keys) {
  EstimateMemo *memo = problem_.estimates.get();
  if (memo == nullptr) {
    setUpPlacements(i, keys);
    return;
  }
  const std::size_t n2 = static_cast<std::size_t>(problem_.n2);
  const std::vector<double> from = rowFigures(i);
  auto same = [&from](const std::vector<double> &other) {
    return other.size() == from.size() && std::memcmp(other.data(), from.data(), from.size() * sizeof(double)) == 0;
  };
  {
    std::lock_guard<std::mutex> lock(memo->mutex);
    if (memo->byNode.size() < static_cast<std::size_t>(problem_.n1)) memo->byNode.resize(problem_.n1);
    for (const EstimateMemo::Row &row : memo->byNode[i])
      if (same(row.from)) {
        std::copy_n(row.keys.data(), n2, keys);
        return;
      }
  }
  setUpPlacements(i, keys);
  std::lock_guard<std::mutex> lock(memo->mutex);
  if (memo->cells + n2 > kMostMemoCells) return;
  memo->byNode[i].push_back({from, std::vector<double>(keys, keys + n2)});
  memo->cells += n2;
}

// Adds the edges of group g, whose end i is being placed and whose other
// end is unplaced, to openEdges_ (leaving ones to list 0). One edge of the
// group carries the other end's share: all its edges end there.
void Bounds::addOpenEdges(const PatternGroup &g, int i) {
  const Problem &p = problem_;
  const int b = otherEnd(g, i);
  double share = groupShare_[b];
  const double *farExcess = share == 0 ? nullptr : excess_.data() + static_cast<std::size_t>(b) * p.n2;
  for (int k : g.edges) {
    const bool out = !p.directed || p.model->pattern.edgeSource[k] == i;
    openEdges_[out ? 0 : 1].push_back({k, share, farExcess, b});
    share = 0;
  }
}

void Bounds::workOutPlacement(int i, int j, double &added, double &key) {
  const Problem &p = problem_;
  double c = p.sub(i, j);
  if (c < kInf) c += loopCost(i, j);
  const double nodeCost = c;
  double placed = 0;  // the groups to placed neighbours
  openEdges_[0].clear();
  openEdges_[1].clear();
  int openGroups = 0;
  for (int gi : p.nodeGroups[i]) {
    if (c == kInf) break;
    const PatternGroup &g = p.groups[gi];
    const int img = state_.image[otherEnd(g, i)];
    if (img == kUnplaced) {
      ++openGroups;
      addOpenEdges(g, i);
    } else {
      const double cost = img < 0 ? groupDeletion_[gi] : placedGroupCost(g, i, j, img);
      c += cost;
      placed += cost;
    }
  }
  added = c;
  if (c == kInf) {
    key = kInf;
    return;
  }
  // The cheapest the edges to unplaced neighbours can cost.
  const double open = openEdgeCost(0, j) + openEdgeCost(1, j);
  if (open == kInf) {
    key = kInf;
  } else if (excess_.empty()) {
    key = c + 0.5 * open;
  } else {
    key = keyBelow(nodePart(i, nodeCost, openGroups) + placed + 0.5 * open,
                   p.nodeGroups[i].size() + openEdges_[0].size() + openEdges_[1].size());
  }
}

// What workOutPlacement works out for i on j with nothing placed (every
// neighbour unplaced, every target free), whatever is placed now.
double Bounds::estimateAlone(int i, int j) {
  const Problem &p = problem_;
  double c = p.sub(i, j);
  if (c < kInf) c += loopCost(i, j);
  if (c == kInf) return kInf;
  openEdges_[0].clear();
  openEdges_[1].clear();
  for (int gi : p.nodeGroups[i]) addOpenEdges(p.groups[gi], i);
  nothingPlaced_ = true;
  const double open = openEdgeCost(0, j) + openEdgeCost(1, j);
  nothingPlaced_ = false;
  if (open == kInf) return kInf;
  if (excess_.empty()) return c + 0.5 * open;
  return keyBelow(nodePart(i, c, static_cast<int>(p.nodeGroups[i].size())) + 0.5 * open,
                  p.nodeGroups[i].size() + openEdges_[0].size() + openEdges_[1].size());
}

// As groupCost; a single edge between two targets that one target edge
// joins (or none) by the table.
double Bounds::placedGroupCost(const PatternGroup &g, int i, int j, int img) const {
  const Problem &p = problem_;
  const int x = g.u == i ? j : img, y = g.u == i ? img : j;
  if (!edgeBetween_.empty() && g.edges.size() == 1) {
    const int l = edgeBetween_[static_cast<std::size_t>(x) * p.n2 + y];
    const int k = g.edges[0];
    if (l == -1) return p.edgeDel[k];
    if (l >= 0) return std::min(p.edge(k, l), p.edgeDel[k]);
  }
  return groupCost(p, g, x, y, nullptr);
}

// The least that pattern edges `edges` (all leaving the node placed at j
// when `out`, else all entering it; undirected, all count as leaving) cost
// together: each deleted or on a distinct target edge at j whose other end
// is still free. Taken greedily, each edge its cheapest target edge that no
// edge before it took: that is the least where every edge still gets its own
// cheapest cost (any equally cheap other will do), or where the edges cost
// alike everywhere (edges of one kind: the cheapest target edges go round);
// else the assignment of the edges to those target edges, with a deletion
// column per edge.
double Bounds::openEdgeCost(int dir, int j) {
  const std::vector<OpenEdge> &edges = openEdges_[dir];
  if (edges.empty()) return 0;
  const Problem &p = problem_;
  const std::vector<int> &at = edgesAt(j, dir == 0);
  // `cheapest`: each edge's own cheapest choice, which bounds the large
  // set-up table where the edges may all be deleted (see the constructor).
  double sum = 0, cheapest = 0;
  bool clash = false, deletable = true;
  // Whether every edge costs as the first, deleted and on each target edge
  // at j; worked out once, when an edge first misses its own cheapest choice.
  int alike = -1;  // not worked out yet
  auto edgesAlike = [&] {
    if (alike < 0) alike = edgesCostAlike(edges, at);
    return alike == 1;
  };
  edgePicks_.clear();
  double firstTwo[2] = {0, 0};  // the first two edges' own cheapest choices
  for (std::size_t r = 0; r < edges.size(); ++r) {
    const int k = edges[r].edge;
    deletable = deletable && p.edgeDel[k] < kInf;
    const double *row = p.edgeSub + static_cast<std::size_t>(k) * p.e2;
    double best = p.edgeDel[k], own = best;
    int pick = -1;
    for (int l : at) {
      const int y = problem_.otherTargetEnd(l, j);
      if (targetTaken(y) || !farEndMayGo(edges[r], y)) continue;
      const double cost = edges[r].costOn(row, l, y);
      if (!(cost < best)) continue;
      own = std::min(own, cost);
      if (std::find(edgePicks_.begin(), edgePicks_.end(), l) == edgePicks_.end()) best = cost, pick = l;
    }
    if (own == kInf) return kInf;  // no choice at all
    if (r < 2) firstTwo[r] = own;
    cheapest += own;
    if (best != own && !edgesAlike()) {
      clash = true;
      if (!(cheapSetUp_ && deletable)) break;
    }
    sum += best;
    if (pick >= 0) edgePicks_.push_back(pick);
  }
  if (!clash) return sum;
  if (cheapSetUp_ && deletable) return cheapest;
  if (edges.size() == 2) {
    // Both want the target edge the first took: one takes it, the other its
    // next choice (another free target edge, or deletion).
    double next[2];
    for (std::size_t r = 0; r < 2; ++r) {
      const double *row = p.edgeSub + static_cast<std::size_t>(edges[r].edge) * p.e2;
      double best = p.edgeDel[edges[r].edge];
      for (int l : at) {
        const int y = problem_.otherTargetEnd(l, j);
        if (l != edgePicks_[0] && !targetTaken(y) && farEndMayGo(edges[r], y))
          best = std::min(best, edges[r].costOn(row, l, y));
      }
      next[r] = best;
    }
    return std::min(firstTwo[0] + next[1], next[0] + firstTwo[1]);
  }
  edgeColumns_.clear();
  for (int l : at)
    if (!targetTaken(problem_.otherTargetEnd(l, j))) edgeColumns_.push_back(l);
  const int rows = static_cast<int>(edges.size()), columns = static_cast<int>(edgeColumns_.size());
  edgeAssignment_.reset(rows, columns + rows, true);
  for (int r = 0; r < rows; ++r) {
    const int k = edges[r].edge;
    const double *row = p.edgeSub + static_cast<std::size_t>(k) * p.e2;
    double *line = edgeAssignment_.row(r);
    for (int c = 0; c < columns; ++c) {
      const int l = edgeColumns_[c];
      const int y = problem_.otherTargetEnd(l, j);
      line[c] = !farEndMayGo(edges[r], y) ? kInf : edges[r].costOn(row, l, y);
    }
    line[columns + r] = p.edgeDel[k];
  }
  if (!edgeAssignment_.solve()) return kInf;
  // The cells of the assignment, summed as the search sums figures.
  double total = 0;
  for (int r = 0; r < rows; ++r) total += edgeAssignment_.cell(r, edgeAssignment_.columnOf(r));
  return total;
}

bool Bounds::edgesCostAlike(const std::vector<OpenEdge> &edges, const std::vector<int> &at) const {
  const Problem &p = problem_;
  for (const OpenEdge &e : edges)
    if (e.share != 0) return false;
  const int k0 = edges[0].edge;
  const double *first = p.edgeSub + static_cast<std::size_t>(k0) * p.e2;
  for (std::size_t r = 1; r < edges.size(); ++r) {
    const int k = edges[r].edge;
    const double *row = p.edgeSub + static_cast<std::size_t>(k) * p.e2;
    if (p.edgeDel[k] != p.edgeDel[k0]) return false;
    for (int l : at)
      if (row[l] != first[l]) return false;
  }
  return true;
}

const std::vector<int> &Bounds::edgesAt(int j, bool out) const {
  return out ? problem_.targetOut[j] : problem_.targetIn[j];
}

void Bounds::evaluateDeletion(int i, double &added, double &key) const {
  double c = nodeDeletion_[i];
  double half = 0;
  for (int gi : problem_.nodeGroups[i]) {
    if (state_.image[otherEnd(problem_.groups[gi], i)] == kUnplaced)
      half += 0.5 * groupDeletion_[gi];
    else
      c += groupDeletion_[gi];
  }
  added = c;
  key = c + half;
}

// Bound on placing i onto a target node next to no placed neighbour's
// image: every edge to a placed neighbour is then deleted.
double Bounds::farBound(int i) const {
  double placedDeletion = 0, open = 0;
  int openGroups = 0;
  std::size_t terms = problem_.nodeGroups[i].size();
  for (int gi : problem_.nodeGroups[i]) {
    if (state_.image[otherEnd(problem_.groups[gi], i)] != kUnplaced) {
      placedDeletion += groupDeletion_[gi];
    } else {
      ++openGroups;
      for (int k : problem_.groups[gi].edges) open += edgeCheapest_[k];
      terms += problem_.groups[gi].edges.size();
    }
  }
  // (With shared excess, the node's part of its cheapest cost; the edges'
  // shares of excess are at least 0.)
  const double node =
      groupShare_[i] == 0 ? cheapestNodeCost_[i] : keyBelow(nodePart(i, cheapestNodeCost_[i], openGroups), terms);
  return std::max(cheapestPlacement_[i] + 0.5 * placedDeletion, node + placedDeletion + 0.5 * open);
}

double Bounds::placedEdgeHalfDeletion(int i) const {
  double h = 0;
  for (int gi : problem_.nodeGroups[i])
    if (state_.image[otherEnd(problem_.groups[gi], i)] != kUnplaced) h += 0.5 * groupDeletion_[gi];
  return h;
}

double Bounds::assess(Frontier &f) {
  const Problem &p = problem_;
  forcedValid_ = false;  // until this search node's assignment
  // The idle nodes' entries: all of them for a Frontier that has not
  // followed the changes, else those of the nodes idle since last time.
  if (f.sync.token == 0 || f.sync.token != syncToken_) {
    for (int i = 0; i < p.n1; ++i)
      if (state_.isIdle(i)) fillIdle(f, i);
    f.sync.token = syncToken_ = ++lastToken_;
  } else {
    for (int i : idleSince_)
      if (state_.isIdle(i)) fillIdle(f, i);
  }
  idleSince_.clear();
  f.options.clear();
  f.anyFrontierNode = !state_.frontier().empty();
  f.mustPlace = idleMustPlace_;
  for (int i : state_.frontier()) {
    f.first[i] = static_cast<int>(f.options.size());
    double best;
    f.deletion[i] = scanFrontierNode(i, &f.options, best);
    if (f.deletion[i] == kInf) ++f.mustPlace;
    f.last[i] = static_cast<int>(f.options.size());
    f.farPlacement[i] = farBound(i);
    f.placement[i] = std::min(best, f.farPlacement[i]);
    f.cheapest[i] = std::min(f.placement[i], f.deletion[i]);
    unplacedCheapest_.set(i, f.cheapest[i]);
    if (f.cheapest[i] == kInf) {
      wipedOut_ = i;
      return kInf;
    }
  }
  f.magnitude = unplacedCheapest_.magnitude();
  return unplacedCheapest_.total();
}

// The options of unplaced node i, which has a placed neighbour: its
// deletion (whose key is returned) and the free targets next to its placed
// neighbours' images, appended to `options` where given; `best` is the
// cheapest key of those targets.
double Bounds::scanFrontierNode(int i, std::vector<Option> *options, double &best) {
  const Problem &p = problem_;
  double added, key, deletion;
  evaluateDeletion(i, added, deletion);
  if (options && deletion < kInf) options->push_back({-1, added, deletion});
  best = kInf;
  marks_.next();
  for (int a : p.neighbours[i]) {
    int x = state_.image[a];
    if (x < 0) continue;
    for (int y : p.targetNeighbours[x]) {
      if (!marks_.markNew(y)) continue;
      if (!placeable(i, y)) continue;
      evaluatePlacement(i, y, added, key);
      if (key < kInf && filter_.placementFits(i, y, state_, allowed_)) {
        if (options) options->push_back({y, added, key});
        best = std::min(best, key);
      }
    }
  }
  return deletion;
}

double Bounds::frontierCheapest(int i) {
  double best;
  const double deletion = scanFrontierNode(i, nullptr, best);
  return std::min({best, farBound(i), deletion});
}

bool Bounds::placementsFit(const Frontier &f, double limit) {
  const Problem &p = problem_;
  const int freeTargetCount = p.n2 - state_.usedTargets;
  if (p.n1 - state_.placedCount <= freeTargetCount || listsEveryTarget()) return assignmentBoundBelow(f, limit);
  // With no limit only the nodes that may not be deleted can fail (the sum
  // below is finite once assess found every node an option).
  if (limit == kInf) return f.mustPlace <= freeTargetCount;
  // Many idle nodes are taken a class at a time: the members of one count
  // alike, and at most freeTargetCount of them can be placed.
  const IdleClasses *classes = idleClasses();
  double total = state_.cost;
  // Both bounds below add deletion costs and then take back savings of
  // nearly the same size, so they round at the scale of the largest terms
  // (a deletion cost of 4e16 hides a difference of 8). They only prune when
  // they clear the limit by more than that rounding.
  double magnitude = std::fabs(state_.cost);
  int mustPlace = 0;
  gaps_.clear();
  // `times` unplaced nodes with this placement and deletion.
  auto take = [&](double placement, double deletion, int times) {
    if (deletion == kInf) {
      total += times * placement;
      magnitude += times * std::fabs(placement);
      mustPlace += times;
    } else {
      total += times * deletion;
      magnitude += times * std::fabs(deletion);
      if (placement < deletion) {
        gaps_.insert(gaps_.end(), std::min(times, freeTargetCount), placement - deletion);
        magnitude += times * std::fabs(placement);
      }
    }
  };
  // The columns of the sharper bound below: the unplaced nodes, of a class
  // only as many as there are free targets.
  unplacedNodes_.clear();
  if (classes == nullptr) {
    for (int i = 0; i < p.n1; ++i) {
      if (state_.isPlaced(i)) continue;
      take(f.placement[i], f.deletion[i], 1);
      unplacedNodes_.push_back(i);
    }
  } else {
    for (int i : state_.frontier()) {
      take(f.placement[i], f.deletion[i], 1);
      unplacedNodes_.push_back(i);
    }
    for (int c = 0; c < classes->classCount(); ++c) {
      const int times = classes->presentCount(c);
      if (times == 0) continue;
      const int i = classes->lowest(c);
      take(f.placement[i], f.deletion[i], times);
      unplacedNodes_.insert(unplacedNodes_.end(), std::min(times, freeTargetCount), i);
    }
  }
  // (None where every sum is exact.)
  const double terms = p.n1 + 2.0;
  const double roundingAllowance = relativeError_ == 0 ? 0.0 : terms * terms * DBL_EPSILON * magnitude;
  if (mustPlace > freeTargetCount) return false;
  std::size_t room = static_cast<std::size_t>(freeTargetCount - mustPlace);
  if (gaps_.size() > room) {
    std::nth_element(gaps_.begin(), gaps_.begin() + room, gaps_.end());
    gaps_.resize(room);
  }
  double simple = total;
  for (double gap : gaps_) simple += gap;
  if (!(simple - roundingAllowance < limit)) return false;
  if (mustPlace > 0 || freeTargetCount == 0) return true;
  // Sharper: the free targets go to distinct nodes. Row = free target,
  // column = unplaced node, entry = what placing it there saves at most
  // against deleting it.
  freeTargets_.clear();
  for (int j = 0; j < p.n2; ++j)
    if (!state_.targetUsed[j]) freeTargets_.push_back(j);
  const int rows = static_cast<int>(freeTargets_.size()), cols = static_cast<int>(unplacedNodes_.size());
  saving_.assign(static_cast<std::size_t>(rows) * cols, 0.0);
  for (int c = 0; c < cols; ++c) {
    int i = unplacedNodes_[c];
    if (c > 0 && unplacedNodes_[c - 1] == i) {  // another member of the class
      for (int r = 0; r < rows; ++r)
        saving_[static_cast<std::size_t>(r) * cols + c] = saving_[static_cast<std::size_t>(r) * cols + c - 1];
      continue;
    }
    bool frontier = state_.placedNeighbours[i] > 0;
    for (int r = 0; r < rows; ++r) {
      int j = freeTargets_[r];
      if (!placeable(i, j)) continue;
      double v = frontier ? f.farPlacement[i] : placementEstimate(i, j);
      saving_[static_cast<std::size_t>(r) * cols + c] = std::min(0.0, v - f.deletion[i]);
    }
    if (frontier) {
      marks_.next();
      for (int r = 0; r < rows; ++r) marks_.mark(freeTargets_[r]);
      for (int q = f.first[i]; q < f.last[i]; ++q) {
        int j = f.options[q].target;
        if (j < 0 || !marks_.marked(j)) continue;
        int r = static_cast<int>(std::lower_bound(freeTargets_.begin(), freeTargets_.end(), j) - freeTargets_.begin());
        saving_[static_cast<std::size_t>(r) * cols + c] = std::min(0.0, f.options[q].key - f.deletion[i]);
      }
    }
  }
  if (!minCostAssignment(rows, cols, saving_, rowToColumn_)) return true;
  double sharp = total;
  for (int r = 0; r < rows; ++r) sharp += saving_[static_cast<std::size_t>(r) * cols + rowToColumn_[r]];
  return sharp - roundingAllowance < limit;
}

}  // namespace kestrel
