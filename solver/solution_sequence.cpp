#include "solution_sequence.h"

#include "branch_and_bound.h"
#include "cuts.h"

namespace kestrel {

SolveResult solveInSequence(const Problem &problem, const SearchParams &params,
                            const std::function<bool(const Solution &)> &onSolution) {
  BranchAndBound search(problem, params);
  Cuts cuts(problem.n1, problem.n2, params.cut);
  SolveResult result;
  for (int k = 1; k <= params.count; ++k) {
    BranchAndBound::Outcome out = search.run(cuts, k);
    if (out == BranchAndBound::Outcome::None) {
      result.reason = StopReason::Exhausted;
      return result;
    }
    if (out == BranchAndBound::Outcome::TimedOutEmpty) {
      result.reason = StopReason::TimeLimit;
      return result;
    }
    Solution sol;
    sol.index = k;
    sol.optimal = out == BranchAndBound::Outcome::Optimal;
    sol.cost = search.bestCost();
    sol.matching = search.best();
    sol.nodes = search.searchNodes();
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
  result.reason = StopReason::CountReached;
  return result;
}

}  // namespace kestrel
