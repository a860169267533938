// The text block of one solution on standard output.
#pragma once

#include <string>

#include "matching.h"

namespace kestrel {

// "solution K", "status optimal|feasible", "cost %f", "nodes ...", "edges ...".
std::string formatSolution(int index, bool optimal, double cost, const Matching &m);

}  // namespace kestrel
