// Exact branch-and-bound search for the cheapest matchings.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "cuts.h"
#include "matching.h"
#include "problem.h"

namespace kestrel {

using Clock = std::chrono::steady_clock;

// Where a running search stands.
struct Progress {
  int solution = 0;               // 1-based index of the solution searched for
  std::uint64_t searchNodes = 0;  // spent on it so far
  double bestCost = 0;            // of the best matching found for it, +inf when none yet
  double searchLimit = 0;         // matchings are looked for below this (+inf: no limit)
};

struct SearchParams {
  int count = 1;                          // solutions wanted
  CutKind cut = CutKind::SameNodeMap;     // what each solution forbids later
  std::optional<Clock::time_point> deadline;
  std::optional<double> costCap;          // no matching costing more is looked for
  // Called about once every progressInterval while a search runs.
  std::function<void(const Progress &)> onProgress;
  Clock::duration progressInterval = std::chrono::seconds(1);
};

struct Solution {
  int index = 0;          // 1-based
  bool optimal = true;    // false: the time limit stopped the proof
  double cost = 0;        // summed exactly, rounded once
  Matching matching;
  std::uint64_t nodes = 0;  // search nodes spent on this solution
};

enum class StopReason {
  CountReached,  // all solutions asked for were found
  Exhausted,     // no further matching exists under the cuts (and within the cap)
  TimeLimit,     // the deadline struck (the last solution, if any, is not proven)
  Declined,      // the callback asked to stop
};

struct SolveResult {
  int found = 0;
  StopReason reason = StopReason::CountReached;
  // Search nodes spent after the last solution reported: by the search that
  // found no further matching, or that the time limit stopped empty-handed.
  std::uint64_t unreportedNodes = 0;
};

// Finds up to params.count solutions one after another; solution k is a
// cheapest matching that the cuts of solutions 1..k-1 allow. Each solution
// goes to onSolution as soon as it is known; returning false ends the run.
SolveResult solve(const Problem &problem, const SearchParams &params,
                  const std::function<bool(const Solution &)> &onSolution);

}  // namespace kestrel
