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
  indexed_ = false;
}

void Assignment::assign(int r, int c) {
  columnHolder_[c + 1] = r + 1;
  rowColumn_[r] = c;
}

// Dijkstra over the columns from row r, on reduced costs: `distance_` of a
// column is the shortest path's length to it, settled columns are final.
// The potentials move once, at the end: a settled column by the distance
// still to go past it (what the step-by-step form adds up along the way),
// which keeps every reduced cost >= 0 and the path's pairs tight. Only the
// columns still open are scanned at each step, and a row's own column only
// once the path reaches that row.
bool Assignment::augmentDense(int r) {
  const double kInf = HUGE_VAL;
  std::vector<double> &u = rowPotential_, &v = columnPotential_;
  std::vector<int> &holder = columnHolder_;
  minReduced_.assign(cols_ + 1, kInf);
  open_.clear();
  settled_.clear();
  for (int j = 1; j <= scanned_; ++j) open_.push_back(j);
  holder[0] = r + 1;
  int j0 = 0;
  double reached = 0;  // distance of the column settled last
  bool found = false;
  for (;;) {
    const int i0 = holder[j0];
    const double *line = row(i0 - 1);
    // (A row that holds its own column was reached through it.)
    if (scanned_ < cols_ && j0 != scanned_ + i0) open_.push_back(scanned_ + i0);
    // Row i0's pair (column j0) is tight: its other cells are reached at
    // `reached` plus their reduced cost.
    const double base = reached - u[i0];
    double delta = kInf;
    std::size_t at = 0;
    for (std::size_t q = 0; q < open_.size(); ++q) {
      const int j = open_[q];
      const double cur = base + line[j - 1] - v[j];
      if (cur < minReduced_[j]) {
        minReduced_[j] = cur;
        via_[j] = j0;
      }
      if (nearer(j, delta, open_[at])) {
        delta = minReduced_[j];
        at = q;
      }
    }
    if (delta == kInf) break;  // every open column is forbidden from here
    const int j1 = open_[at];
    open_[at] = open_.back();
    open_.pop_back();
    if (stepTo(j1, delta, j0, reached)) {
      found = true;
      break;
    }
  }
  return finishPath(found, j0, reached);
}

// After a search from column 0 that settled settled_ and ended on column
// j0 at distance `reached`: moves the potentials as the step-by-step form
// would have by now and, when j0 is free (`found`), flips the path to it.
bool Assignment::finishPath(bool found, int j0, double reached) {
  std::vector<double> &u = rowPotential_, &v = columnPotential_;
  std::vector<int> &holder = columnHolder_;
  for (int j : settled_) {
    const double gain = reached - (j == 0 ? 0.0 : minReduced_[j]);
    u[holder[j]] += gain;
    if (j != 0) v[j] -= gain;
  }
  if (!found) {
    holder[0] = 0;
    return false;
  }
  rise_ = reached;
  do {
    int j1 = via_[j0];
    holder[j0] = holder[j1];
    rowColumn_[holder[j0] - 1] = j0 - 1;
    j0 = j1;
  } while (j0);
  holder[0] = 0;
  return true;
}

// The same over the finite cells alone, for sparse matrices: only the
// columns a path has reached so far (`reached_`, each with its distance
// still open) are candidates for the next step.
bool Assignment::augmentSparse(int r) {
  const double kInf = HUGE_VAL;
  std::vector<double> &u = rowPotential_, &v = columnPotential_;
  std::vector<int> &holder = columnHolder_;
  for (int j : reached_) minReduced_[j] = kInf;
  for (int j : settled_) settledMark_[j] = 0;
  reached_.clear();
  settled_.clear();
  holder[0] = r + 1;
  int j0 = 0;
  double reached = 0;  // distance of the column settled last
  bool found = false;
  std::size_t open = 0;  // reached_[open..] are not settled yet
  for (;;) {
    const int i0 = holder[j0];
    settledMark_[j0] = 1;
    const double *line = row(i0 - 1);
    const double base = reached - u[i0];
    for (int q = finiteStart_[i0 - 1]; q < finiteStart_[i0]; ++q) {
      const int j = finiteColumns_[q];
      if (settledMark_[j]) continue;
      const double cur = base + line[j - 1] - v[j];
      if (cur < minReduced_[j]) {
        if (minReduced_[j] == kInf) reached_.push_back(j);
        minReduced_[j] = cur;
        via_[j] = j0;
      }
    }
    double delta = kInf;
    std::size_t at = 0;
    for (std::size_t q = open; q < reached_.size(); ++q) {
      const int j = reached_[q];
      if (nearer(j, delta, reached_[at])) {
        delta = minReduced_[j];
        at = q;
      }
    }
    if (delta == kInf) break;  // every column left is forbidden from here
    // Settled columns move to the front of reached_.
    std::swap(reached_[at], reached_[open]);
    const int j1 = reached_[open++];
    if (stepTo(j1, delta, j0, reached)) {
      found = true;
      break;
    }
  }
  const bool done = finishPath(found, j0, reached);
  settledMark_[j0] = 1;  // (cleared with the others next time)
  settled_.push_back(j0);
  return done;
}

// Rows that list a few columns each (on large targets) take the sparse
// form; small matrices the plain one. Decided at the first path, once the
// cells are in.
void Assignment::index() {
  indexed_ = true;
  sparse_ = false;
  if (static_cast<std::size_t>(rows_) * cols_ < kSparseFrom) return;
  finiteStart_.assign(1, 0);
  finiteColumns_.clear();
  for (int r = 0; r < rows_; ++r) {
    const double *line = row(r);
    for (int c = 0; c < cols_; ++c)
      if (line[c] < HUGE_VAL) finiteColumns_.push_back(c + 1);
    finiteStart_.push_back(static_cast<int>(finiteColumns_.size()));
  }
  sparse_ = finiteColumns_.size() * kSparseFraction < static_cast<std::size_t>(rows_) * cols_;
  if (sparse_) {
    minReduced_.assign(cols_ + 1, HUGE_VAL);
    settledMark_.assign(cols_ + 1, 0);
    reached_.clear();
    settled_.clear();
  }
}

bool Assignment::augment(int r) {
  if (!indexed_) index();
  return sparse_ ? augmentSparse(r) : augmentDense(r);
}

bool Assignment::solve() {
  for (int r = 0; r < rows_; ++r)
    if (rowColumn_[r] < 0 && !augment(r)) return false;
  return true;
}

double Assignment::dual() const {
  double magnitude;
  return dual(magnitude);
}

double Assignment::dual(double &magnitude) const {
  double sum = 0;
  magnitude = 0;
  for (int r = 1; r <= rows_; ++r) sum += rowPotential_[r], magnitude += std::fabs(rowPotential_[r]);
  for (int c = 1; c <= cols_; ++c) sum += columnPotential_[c], magnitude += std::fabs(columnPotential_[c]);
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
