// Minimum-cost assignment of rows to distinct columns.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrel {

// Rows go to distinct columns (at least as many columns as rows) at the least
// total cost, by shortest augmenting paths with row and column potentials
// (the Hungarian method). +inf marks a forbidden cell; any finite value,
// negative too, is allowed. The potentials stay dual feasible throughout
// (every reduced cost cell - rowPotential - columnPotential >= 0, every
// column potential <= 0), so dual() is a lower bound on every assignment
// at any moment, and a caller may start from potentials of its own (kept
// from a similar matrix) as long as they are dual feasible.
class Assignment {
 public:
  // rows x cols cells, all forbidden; potentials 0; no row assigned. With
  // `ownColumns`, the last `rows` columns belong one to each row (column
  // cols - rows + r to row r): only that row may use it, and the others'
  // cells there stay forbidden, which saves scanning them.
  void reset(int rows, int cols, bool ownColumns = false);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  double *row(int r) { return cells_.data() + static_cast<std::size_t>(r) * cols_; }
  const double *row(int r) const { return cells_.data() + static_cast<std::size_t>(r) * cols_; }
  double cell(int r, int c) const { return row(r)[c]; }

  double rowPotential(int r) const { return rowPotential_[r + 1]; }
  double columnPotential(int c) const { return columnPotential_[c + 1]; }
  void setRowPotential(int r, double u) { rowPotential_[r + 1] = u; }
  void setColumnPotential(int c, double v) { columnPotential_[c + 1] = v; }
  // Reduced cost of a cell under the current potentials.
  double reduced(int r, int c) const { return cell(r, c) - rowPotential(r) - columnPotential(c); }

  // The column row r holds, or -1; the row column c holds, or -1.
  int columnOf(int r) const { return rowColumn_[r]; }
  int holderOf(int c) const { return columnHolder_[c + 1] - 1; }
  // Gives free row r the free column c (whose reduced cost must be 0).
  void assign(int r, int c);

  // Assigns free row r along a shortest augmenting path; false when it
  // reaches no column at finite cost.
  bool augment(int r);
  // How much the last augmenting path raised the dual (its length).
  double lastRise() const { return rise_; }
  // Augments every free row; false when one cannot be assigned.
  bool solve();
  // The dual objective: a lower bound on every assignment; the second form
  // also gives the sum of the potentials' magnitudes.
  double dual() const;
  double dual(double &magnitude) const;

 private:
  int rows_ = 0, cols_ = 0;
  int scanned_ = 0;  // columns every row may use (all but the own ones)
  double rise_ = 0;
  std::vector<double> cells_;
  // 1-based; column 0 is where each augmenting path starts.
  std::vector<double> rowPotential_, columnPotential_, minReduced_;
  std::vector<int> columnHolder_, via_, rowColumn_;
  std::vector<int> open_, settled_;  // scratch of augment: columns not yet settled, settled
  // The sparse form: each row's finite columns (1-based), the columns a path
  // reached, and which are settled.
  static constexpr std::size_t kSparseFraction = 4;  // at most this share of cells finite
  static constexpr std::size_t kSparseFrom = 256;    // cells
  // Whether column j, still open, is a better next step than the best one
  // so far (`best`, at distance `delta`): nearer, or as near and free where
  // `best` is held (costs on a coarse grid tie often, and a free column ends
  // the path at once).
  bool nearer(int j, double delta, int best) const {
    return minReduced_[j] < delta ||
           (minReduced_[j] == delta && columnHolder_[j] == 0 && columnHolder_[best] != 0);
  }
  // Settles column j0 and moves the path on to column j1 at distance
  // `delta`; true when j1 is free (the path ends there).
  bool stepTo(int j1, double delta, int &j0, double &reached) {
    settled_.push_back(j0);
    reached = delta;
    j0 = j1;
    return columnHolder_[j0] == 0;
  }
  bool augmentSparse(int r);
  bool augmentDense(int r);
  void index();
  bool indexed_ = false, sparse_ = false;
  bool finishPath(bool found, int j0, double reached);
  std::vector<int> finiteStart_, finiteColumns_, reached_;
  std::vector<char> settledMark_;
};

// The assignment of an n x m matrix (row-major, m >= n) from scratch: fills
// rowToCol and returns true, or false when no assignment avoids the
// forbidden cells.
bool minCostAssignment(int n, int m, const std::vector<double> &cost, std::vector<int> &rowToCol);
// The same for a square n x n matrix.
bool minCostAssignment(int n, const std::vector<double> &cost, std::vector<int> &rowToCol);

}  // namespace kestrel
