#include "solution_sequence.h"

#include "branch_and_bound.h"
#include "cuts.h"
#include "search_threads.h"

namespace kestrel {

SolveResult solveInSequence(const Problem &problem, const SearchParams &params,
                            const std::function<bool(const Solution &)> &onSolution) {
  ThreadedSearch search(problem, params);
  Cuts cuts(problem.n1, problem.n2, params.cut);
  SolveResult result;
  // Under cut 1 a solution forbids only its own node map, so the solutions
  // asked for are the cheapest node maps: one search keeps them all.
  const int keep = params.cut == CutKind::SameNodeMap ? params.count : 1;
  for (int k = 1; k <= params.count;) {
    BranchAndBound::Outcome out = search.run(cuts, k, keep);
    if (out == BranchAndBound::Outcome::None || out == BranchAndBound::Outcome::TimedOutEmpty)
      result.fruitlessNodes = search.searchNodes();
    if (out == BranchAndBound::Outcome::None) {
      result.reason = StopReason::Exhausted;
      return result;
    }
    if (out == BranchAndBound::Outcome::TimedOutEmpty) {
      result.reason = StopReason::TimeLimit;
      return result;
    }
    const bool optimal = out == BranchAndBound::Outcome::Optimal;
    // The time limit leaves only the best found, unproven.
    const std::size_t take = optimal ? search.kept().size() : 1;
    for (std::size_t q = 0; q < take && k <= params.count; ++q, ++k) {
      Solution sol;
      sol.index = k;
      sol.optimal = optimal;
      sol.cost = search.kept()[q].cost;
      sol.matching = search.kept()[q].matching;
      sol.nodes = q == 0 ? search.searchNodes() : 0;
      ++result.found;
      if (!onSolution(sol)) {
        result.reason = StopReason::Declined;
        return result;
      }
      if (!sol.optimal) {
        result.reason = StopReason::TimeLimit;
        return result;
      }
      cuts.add(sol.matching.nodes);
    }
    if (keep > 1 && static_cast<int>(search.kept().size()) < keep) {
      result.reason = StopReason::Exhausted;  // fewer node maps than asked for exist
      return result;
    }
  }
  result.reason = StopReason::CountReached;
  return result;
}

}  // namespace kestrel
