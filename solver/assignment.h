// Minimum-cost perfect matching on a small square matrix.
#pragma once

#include <vector>

namespace kestrel {

// `cost` is n x n, row-major; +inf marks a forbidden pair, any finite value
// (negative too) is allowed. On success fills rowToCol and returns true;
// returns false when no perfect matching avoids the forbidden pairs.
bool minCostAssignment(int n, const std::vector<double> &cost, std::vector<int> &rowToCol);

// The same for n rows and m >= n columns (cost is n x m): every row gets a
// distinct column.
bool minCostAssignment(int n, int m, const std::vector<double> &cost, std::vector<int> &rowToCol);

}  // namespace kestrel
