/*
 * Runs one ranked search and gathers its results. The cost model becomes a problem for the solver,
 * which hands each solution to a callback. The callback recomputes the cost from the model,
 * compares the solution with those accepted before it, and then either stores it or records the
 * failure and declines to go on. The reason the solver stopped is returned beside the solutions,
 * and endText puts it into words.
 */
#include "pair_search.h"

#include <algorithm>
#include <chrono>

#include "solution_check.h"

namespace matchpairs {

SearchOutcome searchPair(const kestrel::CostModel &model, const SearchSettings &settings) {
  using kestrel::Clock;
  // Taken before the problem is built, so the deadline and the reported seconds both include that
  // work.
  const Clock::time_point start = Clock::now();
  const kestrel::Problem problem = kestrel::buildProblem(model, settings.mode, settings.directed);
  kestrel::SearchParams params;
  params.count = settings.count;
  params.cut = settings.cut;
  params.costCap = settings.costCap;
  params.threads = settings.searchThreads;
  if (settings.seconds) {
    // The cap comes before the cast because a huge or infinite number of seconds may not fit the
    // clock's tick type.
    double s = std::min(*settings.seconds, 3.2e7);  // beyond a year is as good as none
    params.deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }
  const kestrel::CheckRules rules{settings.mode, settings.directed, settings.cut, settings.costCap};
  // Node lists of the solutions that passed. A solution joins after its own check, so it is never
  // compared with itself.
  std::vector<std::vector<int>> earlier;
  SearchOutcome out;
  const kestrel::SolveResult result = kestrel::solve(problem, params, [&](const kestrel::Solution &sol) {
    FoundSolution found;
    try {
      found.cost = kestrel::checkSolution(model, rules, earlier, sol.matching, sol.cost);
    } catch (const kestrel::CheckError &e) {
      // The failed solution is not stored, but those accepted before it stay in the outcome.
      // Callers must therefore look at checkFailure as well as at the solutions.
      out.checkFailure = "solution " + std::to_string(sol.index) + " failed its check: " + e.what();
      return false;
    }
    found.rank = sol.index;
    found.optimal = sol.optimal;
    found.matching = sol.matching;
    found.searchNodes = sol.nodes;
    found.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    earlier.push_back(sol.matching.nodes);
    out.solutions.push_back(std::move(found));
    return true;
  });
  out.reason = result.reason;
  return out;
}

const char *endText(kestrel::StopReason reason) {
  // There is no default label, so a compiler can warn when a new reason is not handled here.
  switch (reason) {
    case kestrel::StopReason::CountReached:
      return "count reached";
    case kestrel::StopReason::Exhausted:
      return "no further matching";
    case kestrel::StopReason::TimeLimit:
      return "time limit";
    case kestrel::StopReason::Declined:
      break;
  }
  return "stopped";
}

}  // namespace matchpairs
