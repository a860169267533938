// Shortest augmenting paths with row and column potentials. Forbidden cells
// stay +inf throughout: potentials only move by finite amounts, so no
// inf - inf ever occurs.
#include "assignment.h"

#include <cmath>

namespace kestrel {

void Assignment::reset(int rows, int cols, bool ownColumns) {
  rows_ = rows;
  cols_ = cols;
  scanned_ = ownColumns ? cols - rows : cols;
  cells_.assign(static_cast<std::size_t>(rows) * cols, HUGE_VAL);
  rowPotential_.assign(rows + 1, 0);
  columnPotential_.assign(cols + 1, 0);
  columnHolder_.assign(cols + 1, 0);
  via_.assign(cols + 1, 0);
  rowColumn_.assign(rows, -1);
}

void Assignment::assign(int r, int c) {
  columnHolder_[c + 1] = r + 1;
  rowColumn_[r] = c;
}

bool Assignment::augment(int r) {
  const double kInf = HUGE_VAL;
  std::vector<double> &u = rowPotential_, &v = columnPotential_;
  std::vector<int> &holder = columnHolder_;
  minReduced_.assign(cols_ + 1, kInf);
  visited_.assign(cols_ + 1, 0);
  holder[0] = r + 1;
  int j0 = 0;
  do {
    visited_[j0] = 1;
    const int i0 = holder[j0];
    const double *line = row(i0 - 1);
    auto relax = [&](int j) {
      if (visited_[j]) return;
      double cur = line[j - 1] - u[i0] - v[j];
      if (cur < minReduced_[j]) {
        minReduced_[j] = cur;
        via_[j] = j0;
      }
    };
    for (int j = 1; j <= scanned_; ++j) relax(j);
    if (scanned_ < cols_) relax(scanned_ + i0);
    double delta = kInf;
    int j1 = -1;
    for (int j = 1; j <= cols_; ++j)
      if (!visited_[j] && minReduced_[j] < delta) {
        delta = minReduced_[j];
        j1 = j;
      }
    if (j1 < 0) {
      holder[0] = 0;
      return false;  // every open column is forbidden from here
    }
    for (int j = 0; j <= cols_; ++j) {
      if (visited_[j]) {
        u[holder[j]] += delta;
        v[j] -= delta;
      } else {
        minReduced_[j] -= delta;
      }
    }
    j0 = j1;
  } while (holder[j0] != 0);
  do {
    int j1 = via_[j0];
    holder[j0] = holder[j1];
    rowColumn_[holder[j0] - 1] = j0 - 1;
    j0 = j1;
  } while (j0);
  holder[0] = 0;
  // Column 0 took the path's potential changes; it is no column of the
  // matrix, so its potential is reset.
  v[0] = 0;
  return true;
}

bool Assignment::solve() {
  for (int r = 0; r < rows_; ++r)
    if (rowColumn_[r] < 0 && !augment(r)) return false;
  return true;
}

double Assignment::dual() const {
  double sum = 0;
  for (int r = 1; r <= rows_; ++r) sum += rowPotential_[r];
  for (int c = 1; c <= cols_; ++c) sum += columnPotential_[c];
  return sum;
}

bool minCostAssignment(int n, int m, const std::vector<double> &cost, std::vector<int> &rowToCol) {
  Assignment a;
  a.reset(n, m);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < m; ++c) a.row(r)[c] = cost[static_cast<std::size_t>(r) * m + c];
  if (!a.solve()) return false;
  rowToCol.assign(n, -1);
  for (int r = 0; r < n; ++r) rowToCol[r] = a.columnOf(r);
  return true;
}

bool minCostAssignment(int n, const std::vector<double> &cost, std::vector<int> &rowToCol) {
  return minCostAssignment(n, n, cost, rowToCol);
}

}  // namespace kestrel
