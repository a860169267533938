// The solver's part of one pair: the search for the ranked solutions on a
// cost model in memory, each checked as kestrel checks it before printing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cost_model.h"
#include "cuts.h"
#include "matching.h"
#include "problem.h"
#include "search.h"

namespace matchpairs {

struct SearchSettings {
  kestrel::MatchMode mode = kestrel::MatchMode::Subgraph;
  bool directed = false;
  kestrel::CutKind cut = kestrel::CutKind::SameNodeMap;
  int count = 1;
  std::optional<double> seconds;  // time limit of each pair's search
  std::optional<double> costCap;  // no solution costing more is reported
  // Threads of each pair's search (the solutions are the same whatever the
  // number); pairs already run side by side, so one by default.
  int searchThreads = 1;
};

struct FoundSolution {
  int rank = 0;
  bool optimal = true;
  double cost = 0;  // recomputed from the model by the check, as kestrel prints it
  kestrel::Matching matching;
  std::uint64_t searchNodes = 0;
  double seconds = 0;  // since the pair's search started
};

struct SearchOutcome {
  std::vector<FoundSolution> solutions;
  kestrel::StopReason reason = kestrel::StopReason::CountReached;
  std::string checkFailure;  // not empty: a solution failed its check (an internal error)
};

SearchOutcome searchPair(const kestrel::CostModel &model, const SearchSettings &settings);

// How the search of a pair ended, as the summary line says it.
const char *endText(kestrel::StopReason reason);

}  // namespace matchpairs
