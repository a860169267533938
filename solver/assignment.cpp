// Shortest augmenting paths with row and column potentials (the Hungarian
// method), O(n^3). Forbidden pairs stay +inf throughout: potentials only move
// by finite amounts, so no inf - inf ever occurs.
#include "assignment.h"

#include <cmath>
#include <cstddef>

namespace kestrel {

bool minCostAssignment(int n, const std::vector<double> &cost, std::vector<int> &rowToCol) {
  return minCostAssignment(n, n, cost, rowToCol);
}

bool minCostAssignment(int n, int m, const std::vector<double> &cost, std::vector<int> &rowToCol) {
  const double kInf = HUGE_VAL;
  std::vector<double> u(n + 1, 0), v(m + 1, 0), minv(m + 1);
  std::vector<int> p(m + 1, 0), way(m + 1, 0);
  std::vector<char> used(m + 1);
  for (int i = 1; i <= n; ++i) {
    p[0] = i;
    int j0 = 0;
    minv.assign(m + 1, kInf);
    used.assign(m + 1, 0);
    do {
      used[j0] = 1;
      int i0 = p[j0], j1 = -1;
      double delta = kInf;
      const double *row = cost.data() + static_cast<std::size_t>(i0 - 1) * m;
      for (int j = 1; j <= m; ++j) {
        if (used[j]) continue;
        double cur = row[j - 1] - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      if (j1 < 0) return false;  // every open column is forbidden from here
      for (int j = 0; j <= m; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      int j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0);
  }
  rowToCol.assign(n, -1);
  for (int j = 1; j <= m; ++j)
    if (p[j] > 0) rowToCol[p[j] - 1] = j - 1;
  return true;
}

}  // namespace kestrel
