// Independent check of a solution against the raw cost model before it is
// reported. Shares nothing with the search but the model itself.
#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include "cost_model.h"
#include "cuts.h"
#include "matching.h"
#include "problem.h"

namespace kestrel {

class CheckError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CheckRules {
  MatchMode mode = MatchMode::Subgraph;
  bool directed = false;
  CutKind cut = CutKind::SameNodeMap;
  std::optional<double> costCap;  // no solution may cost more
};

// Checks the matching (well formed, finite cost, allowed by the cuts of the
// earlier node maps, within the cost cap, cost equal to `claimedCost` within
// a relative 1e-9) and
// returns its recomputed cost. Throws CheckError describing the first fault.
double checkSolution(const CostModel &model, const CheckRules &rules, const std::vector<std::vector<int>> &earlier,
                     const Matching &m, double claimedCost);

}  // namespace kestrel
