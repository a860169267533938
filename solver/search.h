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
  // Threads a long search may use; 0: every core the process may use.
  // The answer is the same whatever their number.
  int threads = 0;
  // A search runs alone on one thread for this many search nodes, then
  // goes over to the threads (whose answer may differ among matchings of
  // equal cost, so this is fixed: tests lower it to reach that path).
  std::uint64_t parallelAfter = kParallelAfter;
  static constexpr std::uint64_t kParallelAfter = 2000;
  // Called about once every progressInterval while a search runs.
  std::function<void(const Progress &)> onProgress;
  Clock::duration progressInterval = std::chrono::seconds(1);
  // Search nodes per unit of the restart budgets (0: the search's own
  // choice; tests make restarts frequent with 1).
  std::uint64_t restartUnit = 0;
  // A search of one piece of the pattern (piece_bound.h) gives up after this
  // many search nodes, and its piece then counts what that search proved
  // (tests make it give up early).
  std::uint64_t pieceSearchNodes = 20000;
  // A search for the next solution split by the deletions it may make
  // (deletion_split.h) gives up after this many search nodes over all its
  // parts, and the whole search runs instead (tests make it give up early).
  std::uint64_t splitSearchNodes = 100000;
  // The first search of a run tries the whole search alone for this many
  // search nodes for each solution it looks for (or more on large targets,
  // see solution_sequence.cpp) before it splits by deletions; 0: no try
  // (tests send first searches to the split).
  std::uint64_t firstTryNodes = 100;
  // Under cuts 2 and 3, from the second solution on, a search that has not
  // finished after this many search nodes goes over to the search over the
  // linear relaxation (lp_search.h), which gives up after
  // relaxationSearchNodes of its own and hands back to the whole search
  // (tests move both).
  std::uint64_t relaxationAfter = 5000;
  std::uint64_t relaxationSearchNodes = 2000;
  // The relaxation has star rows (lp_relaxation.cpp) on targets of at most
  // this many nodes: on graph-edit pairs of molecules they save a third of
  // the search nodes and time, on drawings of hundreds of nodes they add a
  // fifth to the time and prune nothing (tests move it).
  int relaxationStarsUpTo = 64;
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
  // Search nodes of the last search when it ended without a solution
  // (nothing further exists, or the deadline struck first).
  std::uint64_t fruitlessNodes = 0;
};

// Every core the process may run on (at least 1).
int availableCores();

// Finds up to params.count solutions one after another; solution k is a
// cheapest matching that the cuts of solutions 1..k-1 allow. Each solution
// goes to onSolution as soon as it is known; returning false ends the run.
SolveResult solve(const Problem &problem, const SearchParams &params,
                  const std::function<bool(const Solution &)> &onSolution);

}  // namespace kestrel
