// Branch and bound over the linear relaxation (lp_relaxation.h) for one
// solution: each search node solves the relaxation under the decisions that
// lead to it, and is dropped once the relaxation's bound shows that nothing
// below it is cheaper than the best matching found. Where deletions are
// cheap and many partial matchings cost nearly the same (later solutions
// under cuts 2 and 3), that bound is far closer to the optimum than what
// the combinatorial search can bound node by node, and a few hundred
// relaxations settle what would take it millions of search nodes.
//
// Decisions fix a node column: pattern node i onto target j (or deleted),
// or not. The search goes down the side the relaxation leans to first.
// Where the relaxation's point is whole, its matching is tried and the
// search still goes on below it, decision by decision, until either the
// bound rules the rest out or every pattern node is decided: a bound that
// only ties the best matching within the solver's tolerance proves nothing,
// and which matching is cheapest is settled from the model's figures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "branch_and_bound.h"
#include "cuts.h"
#include "exact_cost.h"
#include "lp_relaxation.h"
#include "matching.h"
#include "problem.h"
#include "search.h"

namespace kestrel {

class LpSearch {
 public:
  using Kept = BranchAndBound::Kept;
  using Outcome = BranchAndBound::Outcome;

  // `keptOf` gives a matching's cost and the bound on its sum that the
  // combinatorial search keeps with it.
  LpSearch(const Problem &problem, const SearchParams &params, std::function<Kept(const Matching &)> keptOf);

  // Whether the search can work on the problem: costs at scale 0, figures
  // as the model has them and none above 1e15, and a relaxation of a size
  // the simplex method solves in moments.
  static bool applies(const Problem &problem);
  // Whether the costs lie on a grid (below) with room to spare: without it
  // a bound that ties the best matching within the solver's tolerance
  // proves nothing, and the search seldom ends.
  bool worthwhile() const;
  // Whether the relaxation under `cuts` is small enough for the figures'
  // magnitudes (lp_search.cpp).
  bool fits(const Cuts &cuts) const;
  // Whether a figure is so large that the search is only a short try, which
  // may pay on a later solution where it failed on this one; and the budget
  // of search nodes for a search given `nodes`.
  bool largeFigures() const;
  std::uint64_t budget(std::uint64_t nodes) const;

  // Looks for the cheapest matching that `cuts` allow (within the cost
  // cap), starting from the matchings of `known` they allow. `floor`, when
  // given, costs no more than any matching the cuts allow. Gives up
  // (Unfinished) after `budget` search nodes, or where the simplex method
  // fails to give an answer that proves anything.
  Outcome run(const Cuts &cuts, int index, const std::vector<Kept> &known, const Kept *floor, std::uint64_t budget);

  // The best matching found (empty when none), and the others found on the
  // way that may serve later searches as incumbents, cheapest first.
  const std::vector<Kept> &kept() const { return kept_; }
  const std::vector<Kept> &others() const { return others_; }
  std::uint64_t searchNodes() const { return searchNodes_; }
  std::uint64_t iterations() const { return iterations_; }

 private:
  struct Pending;
  bool offer(const std::vector<int> &nodes);
  bool complete(const std::vector<int> &nodes, Matching &m);
  bool prunes(double bound) const;
  void roundPoint();
  int branchColumn();
  void progress(int index, double bound);
  bool expired() const;

  const Problem &problem_;
  const SearchParams &params_;
  std::function<Kept(const Matching &)> keptOf_;
  ExactCosts exact_;
  std::unique_ptr<LpRelaxation> lp_;
  const Cuts *cuts_ = nullptr;
  std::vector<Kept> kept_, others_;
  // The problem's sum of the best matching found, rounded up (+inf: none),
  // and of the cost cap (+inf: none).
  double bestSum_ = HUGE_VAL, capSum_ = HUGE_VAL;
  // The cost model writes every figure with six decimals, so every figure
  // is the double nearest to a whole multiple of 10^-6, and of the step
  // that divides them all (0.275 where all costs are multiples of it, as
  // unit-like costs are). Every matching's sum then lies within the
  // rounding of its figures (at most their magnitudes times 2^-53) of a
  // whole multiple of the step: two sums whose multiples differ are at
  // least a step less both roundings apart, and a bound less than that
  // below the best sum proves that nothing below it is cheaper but for the
  // rounding of the figures. `gridRoom_` is how far below
  // bestSum_ a bound may lie and still prove that (-inf where the figures
  // are not all so, or their roundings too large for the argument);
  // `mostRounding_` the most the raw figures of one matching can lie off
  // their multiples in all (0 for figures that are multiples exactly, such
  // as 1e9 or 0.5).
  bool onGrid_ = false;
  double gridStep_ = 0, mostRounding_ = 0, gridRoom_ = -HUGE_VAL;
  double largestFigure_ = 0;  // finite, in magnitude
  void findGrid();
  std::vector<int> image_, lastRounded_, groupChoice_;
  Matching candidate_;
  std::uint64_t searchNodes_ = 0, iterations_ = 0;
  double pruneBelow_ = HUGE_VAL;  // bounds at or above this prune (from the best and the grid)
  Clock::time_point lastProgress_;
};

}  // namespace kestrel
