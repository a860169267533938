#include "lp_search.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <tuple>

namespace kestrel {
namespace {

// The relaxation is built only up to about this many columns.
constexpr double kMostColumns = 400000;
// A node column whose value lies within this of 1 counts as taken.
constexpr double kWholeValue = 1e-6;
// The simplex method refuses figures beyond 1e25; the search is left to the
// others where one is larger than this.
constexpr double kLargestFigure = 1e15;
// Where a figure is larger than this (deletions of 1e9 next to distances of
// a few units), the simplex method, whose tolerances are absolute, needs
// thousands of iterations for each solve, and the relaxation is seldom whole
// but near the end of a sequence under cut 3, once most of the target is
// used up: the search works there only on relaxations of at most
// kMostColumnsWithLargeFigures columns, for at most kLargeFigureSearchNodes
// search nodes and kLargeFigureIterations simplex iterations.
constexpr double kLargeFigure = 1e7;
constexpr double kMostColumnsWithLargeFigures = 4000;
constexpr std::uint64_t kLargeFigureSearchNodes = 300;
constexpr std::uint64_t kLargeFigureIterations = 3000;
// Other matchings found on the way that are kept for later searches.
constexpr std::size_t kMostOthers = 32;
// Bases are kept for the pending nodes this far down the stack.
constexpr std::size_t kKeptBases = 256;

// A double at or above the exact sum.
double above(const ExactSum &sum) {
  const double v = sum.value();
  return v + (4 * DBL_EPSILON * std::fabs(v) + 4 * DBL_MIN);
}

}  // namespace

// A search node still to be visited: the decision that leads to it from
// the node that pushed it (whose decisions are the first `undoSize` of the
// undo log), and that node's bound.
struct LpSearch::Pending {
  std::size_t undoSize;
  int column;  // -1: the root
  bool take;   // fix the column at 1, else at 0
  double bound;
  // The basis of that node, which the second of its children starts from
  // (none deep down the stack).
  std::shared_ptr<const std::vector<unsigned char>> basis;
};

LpSearch::LpSearch(const Problem &problem, const SearchParams &params, std::function<Kept(const Matching &)> keptOf)
    : problem_(problem), params_(params), keptOf_(std::move(keptOf)), exact_(problem) {
  findGrid();
}

bool LpSearch::applies(const Problem &p) {
  if (p.costScale != 0 || p.figuresRounded || p.n1 == 0) return false;
  const double columns = static_cast<double>(p.n1) * (p.n2 + 1) + 2.0 * p.e1 * p.e2 + p.e1;
  if (columns > kMostColumns) return false;
  auto small = [](const double *f, std::size_t n) {
    for (std::size_t q = 0; q < n; ++q)
      if (std::isfinite(f[q]) && std::fabs(f[q]) > kLargestFigure) return false;
    return true;
  };
  return small(p.nodeSub, static_cast<std::size_t>(p.n1) * p.n2) &&
         small(p.edgeSub, static_cast<std::size_t>(p.e1) * p.e2) && small(p.nodeDel.data(), p.nodeDel.size()) &&
         small(p.edgeDel.data(), p.edgeDel.size());
}


namespace {

// Whether a figure is the double nearest to a whole multiple of 10^-6; if
// so, `units` is that multiple (0 where the figure is too large to tell one
// multiple from the next: every figure from 2^33 up lies within its own
// rounding of one) and `rounding` at least how far the figure lies from it.
bool microUnits(double f, std::uint64_t &units, double &rounding) {
  units = 0;
  const double a = std::fabs(f);
  rounding = std::ldexp(a, -53);  // at least half a unit in the last place
  if (a >= 0x1p33) return true;
  const double m = std::nearbyint(a * 1e6);
  for (double q : {m - 1, m, m + 1}) {
    if (q < 0 || q / 1e6 != a) continue;
    if (a < 0x1p31) {
      units = static_cast<std::uint64_t>(q);
      // q * 10^-6 = q / (2^6 5^6) is a double itself where 5^6 divides q.
      if (units % 15625 == 0) rounding = 0;
    }
    return true;
  }
  return false;
}

}  // namespace

void LpSearch::findGrid() {
  const Problem &p = problem_;
  const CostModel &model = *p.model;
  const bool ged = p.mode == MatchMode::GraphEdit;
  onGrid_ = true;
  // The greatest common divisor of the figures in units of 10^-6 (1 where
  // some figure is too large for its units to be known), and how far each
  // figure lies from its multiple.
  std::uint64_t divisor = 0;
  auto roundingOf = [&](const std::vector<double> &figures) {
    std::vector<double> out(figures.size(), 0);
    for (std::size_t q = 0; q < figures.size(); ++q) {
      const double f = figures[q];
      if (!std::isfinite(f)) continue;
      std::uint64_t units;
      if (!microUnits(f, units, out[q])) onGrid_ = false;
      largestFigure_ = std::max(largestFigure_, std::fabs(f));
      divisor = std::gcd(divisor, units == 0 && f != 0 ? 1 : units);
    }
    return out;
  };
  const std::vector<double> nodeDistance = roundingOf(model.nodeDistance), edgeDistance = roundingOf(model.edgeDistance),
                            nodeCost = roundingOf(model.pattern.nodeCost), edgeCost = roundingOf(model.pattern.edgeCost),
                            targetNode = roundingOf(model.target.nodeCost), targetEdge = roundingOf(model.target.edgeCost);
  if (!onGrid_) return;
  gridStep_ = static_cast<double>(std::max<std::uint64_t>(divisor, 1)) * 1e-6 * (1 - 4 * DBL_EPSILON);
  // The most the figures of one matching can lie off their multiples: each
  // pattern element's choice with the most, and in graph-edit mode the
  // creation costs of the target elements it may leave bare.
  // (Elements: the pattern's nodes, then its edges, each against the
  // target's nodes or edges.)
  auto dearest = [&](int elements, int targets, const std::vector<double> &deletion,
                     const std::vector<double> &deletionRounding, const double *figures,
                     const std::vector<double> &rounding, const std::vector<double> &targetRounding) {
    double total = 0;
    for (int i = 0; i < elements; ++i) {
      double m = std::isfinite(deletion[i]) ? deletionRounding[i] : 0.0;
      for (int j = 0; j < targets; ++j) {
        const std::size_t at = static_cast<std::size_t>(i) * targets + j;
        if (std::isfinite(figures[at])) m = std::max(m, rounding[at] + (ged ? targetRounding[j] : 0.0));
      }
      total += m;
    }
    return total;
  };
  double most = dearest(p.n1, p.n2, p.nodeDel, nodeCost, p.nodeSub, nodeDistance, targetNode) +
                dearest(p.e1, p.e2, p.edgeDel, edgeCost, p.edgeSub, edgeDistance, targetEdge);
  if (ged)
    for (const std::vector<double> *r : {&targetNode, &targetEdge})
      for (double x : *r) most += x;
  mostRounding_ = most * 1.01;
}

bool LpSearch::worthwhile() const {
  // The roundings of two matchings must leave most of a step.
  return onGrid_ && 2 * mostRounding_ * 1.01 < 0.75 * gridStep_;
}

bool LpSearch::largeFigures() const { return largestFigure_ > kLargeFigure; }

std::uint64_t LpSearch::budget(std::uint64_t nodes) const {
  return largeFigures() ? std::min(nodes, kLargeFigureSearchNodes) : nodes;
}

bool LpSearch::fits(const Cuts &cuts) const {
  if (!largeFigures()) return true;
  const Problem &p = problem_;
  const CostModel &model = *p.model;
  double columns = 0;
  std::vector<char> allowed(static_cast<std::size_t>(p.n1) * p.n2, 0);
  for (int i = 0; i < p.n1; ++i)
    for (int j = 0; j < p.n2; ++j)
      if (std::isfinite(p.sub(i, j)) && cuts.allows(i, j)) {
        allowed[static_cast<std::size_t>(i) * p.n2 + j] = 1;
        ++columns;
      }
  for (int k = 0; k < p.e1; ++k) {
    const int s = model.pattern.edgeSource[k], t = model.pattern.edgeTarget[k];
    for (int l = 0; l < p.e2 && columns <= kMostColumnsWithLargeFigures; ++l) {
      const int a = model.target.edgeSource[l], b = model.target.edgeTarget[l];
      auto on = [&](int i, int j) { return allowed[static_cast<std::size_t>(i) * p.n2 + j] != 0; };
      if (std::isfinite(p.edge(k, l))) columns += (on(s, a) && on(t, b)) + (!p.directed && on(s, b) && on(t, a));
    }
  }
  return columns <= kMostColumnsWithLargeFigures;
}

bool LpSearch::expired() const { return params_.deadline && Clock::now() >= *params_.deadline; }

// The matching of a node map with the cheapest edges it allows; false where
// it has none of finite cost (an undeletable element left out, a target
// element that must be covered left bare).
bool LpSearch::complete(const std::vector<int> &nodes, Matching &m) {
  const Problem &p = problem_;
  m.nodes = nodes;
  m.edges.assign(p.e1, -1);
  for (int i = 0; i < p.n1; ++i)
    if (nodes[i] < 0 ? std::isinf(p.nodeDel[i]) : std::isinf(p.sub(i, nodes[i]))) return false;
  for (const PatternGroup &g : p.groups) {
    const int x = nodes[g.u], y = nodes[g.v];
    if (x < 0 || y < 0) {
      for (int k : g.edges)
        if (std::isinf(p.edgeDel[k])) return false;
      continue;
    }
    groupChoice_.resize(g.edges.size());
    if (std::isinf(groupCost(p, g, x, y, &groupChoice_))) return false;
    chooseGroupEdgesExactly(p, g, x, y, groupChoice_);
    for (std::size_t r = 0; r < g.edges.size(); ++r) m.edges[g.edges[r]] = groupChoice_[r];
  }
  if (p.mustCoverNodeCount > 0 || p.mustCoverEdgeCount > 0) {
    int nodesCovered = 0, edgesCovered = 0;
    for (int j : m.nodes) nodesCovered += j >= 0 && p.mustCoverNode[j];
    for (int l : m.edges) edgesCovered += l >= 0 && p.mustCoverEdge[l];
    if (nodesCovered < p.mustCoverNodeCount || edgesCovered < p.mustCoverEdgeCount) return false;
  }
  return true;
}

// Takes the matching of a node map as the best found where it is allowed
// and cheaper; returns whether it was.
bool LpSearch::offer(const std::vector<int> &nodes) {
  if (!cuts_->allowsMap(nodes) || !complete(nodes, candidate_)) return false;
  if (params_.costCap && exact_.compareWith(candidate_, *params_.costCap) > 0) return false;
  const bool better = kept_.empty() || exact_.compare(candidate_, kept_.front().matching) < 0;
  if (!better) {
    if (others_.size() < kMostOthers) others_.push_back(keptOf_(candidate_));
    return false;
  }
  Kept k = keptOf_(candidate_);
  if (!std::isfinite(k.cost)) return false;
  if (!kept_.empty() && others_.size() < kMostOthers) others_.push_back(kept_.front());
  kept_.assign(1, std::move(k));
  ExactSum sum;
  for (int i = 0; i < problem_.n1; ++i)
    sum.add(candidate_.nodes[i] < 0 ? problem_.nodeDel[i] : problem_.sub(i, candidate_.nodes[i]));
  for (int e = 0; e < problem_.e1; ++e)
    sum.add(candidate_.edges[e] < 0 ? problem_.edgeDel[e] : problem_.edge(e, candidate_.edges[e]));
  bestSum_ = above(sum);
  pruneBelow_ = bestSum_;
  if (onGrid_) {
    // Both roundings: of the best matching's figures and of any other's.
    gridRoom_ = gridStep_ - 2 * mostRounding_ * 1.01;
    // (Where the roundings take up most of the step, the argument is not used.)
    if (gridRoom_ > 0.25 * gridStep_)
      pruneBelow_ = bestSum_ - gridRoom_ * 0.99 + 4 * DBL_EPSILON * std::fabs(bestSum_);
  }
  return true;
}

bool LpSearch::prunes(double bound) const { return bound >= pruneBelow_ || bound > capSum_; }

// A node map near the relaxation's point: the nodes it is surest of first,
// each onto its likeliest target that is still free (deleted where none is).
void LpSearch::roundPoint() {
  const Problem &p = problem_;
  std::vector<std::pair<double, int>> order;
  order.reserve(p.n1);
  for (int i = 0; i < p.n1; ++i) {
    double most = 0;
    for (const auto &[j, v] : lp_->nodeColumns(i)) most = std::max(most, lp_->value(v));
    order.emplace_back(-most, i);
  }
  std::sort(order.begin(), order.end());
  image_.assign(p.n1, -1);
  std::vector<char> used(p.n2, 0);
  for (const auto &[negMost, i] : order) {
    int pick = -2;
    double best = -1;
    for (const auto &[j, v] : lp_->nodeColumns(i)) {
      if (lp_->upper(v) == 0 || (j >= 0 && used[j])) continue;
      const double x = lp_->value(v);
      if (x > best) best = x, pick = j;
    }
    if (pick == -2) return;  // nothing left for an undeletable node
    image_[i] = pick;
    if (pick >= 0) used[pick] = 1;
  }
  if (image_ == lastRounded_) return;
  lastRounded_ = image_;
  offer(image_);
}

// The node column to decide next: of the undecided pattern node whose
// point is least settled, its likeliest column; where the point is whole,
// the first undecided node's. -1 when every node is decided.
int LpSearch::branchColumn() {
  int column = -1, firstWhole = -1;
  double spread = kWholeValue;
  for (int i = 0; i < problem_.n1; ++i) {
    bool decided = true;
    int likeliest = -1;
    double most = -1;
    for (const auto &[j, v] : lp_->nodeColumns(i)) {
      if (lp_->lower(v) == 1) {
        decided = true;
        break;
      }
      if (lp_->upper(v) == 0) continue;
      decided = false;
      const double x = lp_->value(v);
      if (x > most) most = x, likeliest = v;
    }
    if (decided || likeliest < 0) continue;
    if (1 - most > spread) {
      spread = 1 - most;
      column = likeliest;
    } else if (firstWhole < 0) {
      firstWhole = likeliest;
    }
  }
  return column >= 0 ? column : firstWhole;
}

void LpSearch::progress(int index, double bound) {
  if (!params_.onProgress) return;
  const Clock::time_point now = Clock::now();
  if (now - lastProgress_ < params_.progressInterval) return;
  lastProgress_ = now;
  Progress pr;
  pr.solution = index;
  pr.searchNodes = searchNodes_;
  pr.bestCost = kept_.empty() ? HUGE_VAL : kept_.front().cost;
  pr.searchLimit = kept_.empty() ? HUGE_VAL : kept_.front().cost;
  (void)bound;
  params_.onProgress(pr);
}

LpSearch::Outcome LpSearch::run(const Cuts &cuts, int index, const std::vector<Kept> &known, const Kept *floor,
                                std::uint64_t budget) {
  cuts_ = &cuts;
  kept_.clear();
  others_.clear();
  lastRounded_.clear();
  searchNodes_ = 0;
  bestSum_ = capSum_ = pruneBelow_ = HUGE_VAL;
  lastProgress_ = Clock::now();
  if (params_.costCap) {
    // cost = the problem's sum + the target's creation costs in graph-edit mode.
    ExactSum cap;
    cap.add(*params_.costCap);
    if (problem_.mode == MatchMode::GraphEdit)
      for (const std::vector<double> *costs : {&problem_.model->target.nodeCost, &problem_.model->target.edgeCost})
        for (double c : *costs)
          if (std::isfinite(c)) cap.subtract(c);
    capSum_ = above(cap);
  }
  for (const Kept &k : known) offer(k.matching.nodes);
  auto atFloor = [&] { return floor && !kept_.empty() && exact_.compare(kept_.front().matching, floor->matching) <= 0; };
  if (atFloor()) return Outcome::Optimal;
  if (expired()) return kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;

  // (Star rows also where figures are large: there the relaxations are
  // small, and whole far sooner with them.)
  lp_ = std::make_unique<LpRelaxation>(problem_, cuts, cuts.repeats(std::vector<int>(problem_.n1, -1)),
                                       problem_.n2 <= params_.relaxationStarsUpTo || largeFigures());
  std::vector<std::tuple<int, double, double>> undo;  // column, its bounds before
  std::vector<Pending> pending{{0, -1, false, -HUGE_VAL, nullptr}};
  Outcome outcome = Outcome::Optimal;
  int rebuilds = 0;
  iterations_ = 0;
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    while (undo.size() > at.undoSize) {
      const auto [v, lower, upper] = undo.back();
      lp_->setBounds(v, lower, upper);
      undo.pop_back();
    }
    if (at.column >= 0) {
      undo.emplace_back(at.column, lp_->lower(at.column), lp_->upper(at.column));
      lp_->setBounds(at.column, at.take ? 1 : 0, at.take ? 1 : 0);
    }
    if (prunes(at.bound)) continue;
    if (at.basis && !at.take) lp_->restoreBasis(*at.basis);
    if (searchNodes_ >= budget) {
      outcome = Outcome::Unfinished;
      break;
    }
    ++searchNodes_;
    if (expired()) {
      outcome = kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;
      break;
    }
    progress(index, at.bound);
    const LpRelaxation::Outcome solved = lp_->solve();
    if (largeFigures() && iterations_ + lp_->iterations() > kLargeFigureIterations) {
      outcome = Outcome::Unfinished;
      break;
    }
    if (solved == LpRelaxation::Outcome::Empty) continue;
    if (solved == LpRelaxation::Outcome::Failed) {
      outcome = Outcome::Unfinished;
      break;
    }
    const double bound = std::max(lp_->bound(), at.bound);
    if (prunes(bound)) continue;
    roundPoint();
    if (prunes(bound)) continue;
    if (atFloor()) break;
    // Columns that no matching cheaper than the best can take are fixed at
    // 0 below this node: raising a column from 0 to 1 adds at least its
    // reduced cost to this relaxation's bound (for the same dual values, so
    // not to a bound handed down). At the root, where they are many, the
    // relaxation is made again without them.
    const double own = lp_->bound();
    auto useless = [&](int v) {
      const double d = lp_->reducedCostBelow(v);
      return lp_->upper(v) == 1 && lp_->lower(v) == 0 && d > 0 &&
             prunes(own + d - 2 * DBL_EPSILON * (std::fabs(own) + d));
    };
    std::vector<char> keep(lp_->columnCount(), 1);
    std::size_t fixed = 0;
    for (int v = 0; v < lp_->columnCount(); ++v)
      if (useless(v)) keep[v] = 0, ++fixed;
    if (at.column < 0 && rebuilds < 4 && 4 * fixed > static_cast<std::size_t>(lp_->columnCount())) {
      iterations_ += lp_->iterations();
      lp_ = std::make_unique<LpRelaxation>(*lp_, keep);
      ++rebuilds;
      pending.push_back(at);
      continue;
    }
    for (int v = 0; fixed > 0 && v < lp_->columnCount(); ++v)
      if (!keep[v]) {
        undo.emplace_back(v, lp_->lower(v), lp_->upper(v));
        lp_->setBounds(v, 0, 0);
      }
    const int column = branchColumn();
    if (column < 0) continue;  // every node decided: roundPoint offered the matching
    std::shared_ptr<const std::vector<unsigned char>> basis;
    if (pending.size() < kKeptBases) basis = std::make_shared<const std::vector<unsigned char>>(lp_->basis());
    pending.push_back({undo.size(), column, false, bound, basis});
    pending.push_back({undo.size(), column, true, bound, nullptr});
  }
  iterations_ += lp_->iterations();
  lp_.reset();
  if (outcome == Outcome::Optimal && kept_.empty()) return Outcome::None;
  return outcome;
}

}  // namespace kestrel
