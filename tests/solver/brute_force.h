// Reference answers for small instances by enumerating every matching.
// Written apart from the search: it knows only the definition of the cost.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cost_model.h"
#include "cuts.h"
#include "matching.h"

namespace kestrel::test {

struct Rules {
  bool directed = false;
  bool graphEdit = false;
};

// Cost of a matching by the definition; nullopt when it is not a matching
// (not injective, an edge not joining the images of its ends).
std::optional<double> definitionCost(const CostModel &m, const Rules &r, const Matching &x);

// The cheapest matching whose node map the cuts of `earlier` allow, by
// enumeration of all node maps and edge maps; nullopt when none has a finite
// cost.
std::optional<double> bruteForceOptimum(const CostModel &m, const Rules &r, CutKind cut,
                                        const std::vector<std::vector<int>> &earlier);

struct RandomShape {
  int maxPatternNodes = 4, maxTargetNodes = 5, maxPatternEdges = 5, maxTargetEdges = 6;
  bool cheapDeletions = true;  // else every creation cost is 1e9
  double infProbability = 0.1;
};

CostModel randomModel(std::mt19937 &rng, const RandomShape &shape);

// The model written as the converter writes it (for failure messages and
// for reading it back).
std::string modelText(const CostModel &m);

}  // namespace kestrel::test
