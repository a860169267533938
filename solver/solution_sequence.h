// Solutions one after another, each searched under the cuts of the earlier
// ones, on the calling thread.
#pragma once

#include <functional>

#include "problem.h"
#include "search.h"

namespace kestrel {

SolveResult solveInSequence(const Problem &problem, const SearchParams &params,
                            const std::function<bool(const Solution &)> &onSolution);

}  // namespace kestrel
