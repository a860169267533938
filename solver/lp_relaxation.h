// The linear relaxation of the matching problem, solved by the simplex
// method, with bounds that hold whatever the solver's own rounding.
//
// Variables (columns), each between 0 and 1: x(i, j) for pattern node i on
// target node j, x(i, -) for its deletion, y(k, l, o) for pattern edge k on
// target edge l in orientation o (an undirected edge may lie either way
// round), y(k, -) for its deletion. Only pairs of finite cost that the cuts
// allow have a column; an element of infinite creation cost has no deletion
// column. Rows:
//  - every pattern node and every pattern edge is decided once: the sum of
//    its columns is 1;
//  - every target node and every target edge is used at most once (exactly
//    once where it must be covered);
//  - a pattern edge lies on target edges at target node a only as far as its
//    end lies on a: for each edge end e and target node a, the sum of the
//    edge's columns that put e on a is at most x(e, a).
// The costs are the problem's own figures (as the search sums them), so the
// relaxation's optimum is at most the cheapest matching's sum.
//
// A bound is worked out from the solver's dual values alone: for any dual
// values y, sum_r y_r b_r + sum_v min over [lower_v, upper_v] of
// (c_v - A_v y) z_v is at most the sum of every point of the relaxation
// (weak duality), and it is computed with the rounding of every step taken
// off. So the bound holds however far the solver's answer is from the true
// optimum; a poor answer only makes it weaker.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cuts.h"
#include "problem.h"

class ClpSimplex;

namespace kestrel {

class LpRelaxation {
 public:
  // The relaxation of `problem` (at cost scale 0) under `cuts`. With
  // `placeOne`, a row asks for at least one pattern node placed (the
  // matching that deletes everything may not come back); with `stars`, the
  // star rows are added (lp_relaxation.cpp).
  LpRelaxation(const Problem &problem, const Cuts &cuts, bool placeOne, bool stars);
  // The relaxation of the same problem over the columns of `from` marked in
  // `keep` (and, of the edge columns, those whose ends' node columns are
  // kept).
  LpRelaxation(const LpRelaxation &from, const std::vector<char> &keep);
  ~LpRelaxation();
  LpRelaxation(const LpRelaxation &) = delete;
  LpRelaxation &operator=(const LpRelaxation &) = delete;

  // What a column stands for.
  struct Column {
    int element;     // pattern node i, or n1 + pattern edge k
    int on;          // target node or target edge, -1: deleted
    int endS, endT;  // of an edge on a target edge: where its source and target ends lie
    double cost;
  };
  int columnCount() const { return static_cast<int>(cost_.size()); }
  const Column &column(int v) const { return columns_[v]; }
  int rowCount() const { return static_cast<int>(rowLower_.size()); }
  // The columns of pattern node i, as (target node or -1 for its deletion,
  // column).
  const std::vector<std::pair<int, int>> &nodeColumns(int i) const { return nodeColumns_[i]; }

  double lower(int column) const { return lower_[column]; }
  double upper(int column) const { return upper_[column]; }
  // Changes the bounds of a column (0 or 1 each).
  void setBounds(int column, double lower, double upper);

  enum class Outcome {
    Bounded,  // bound() holds; value() is the solver's point
    Empty,    // no point satisfies the rows: proven from the solver's ray
    Failed,   // the solver gave no answer that proves either
  };
  // Solves again from the last basis.
  Outcome solve();
  // After Bounded: no point of the relaxation sums below this.
  double bound() const { return bound_; }
  // After Bounded: the solver's value of a column.
  double value(int column) const;
  // After Bounded: a value at or below the reduced cost of the column (what
  // raising it from 0 to 1 adds to the bound at least).
  double reducedCostBelow(int column) const { return reducedBelow_[column]; }
  // The solver's basis (which columns and rows are basic, and at which
  // bound the others lie), to solve again from later; empty before the
  // first solve.
  std::vector<unsigned char> basis() const;
  void restoreBasis(const std::vector<unsigned char> &basis);
  // Simplex iterations of all solves so far.
  std::uint64_t iterations() const { return iterations_; }

 private:
  // The bound of weak duality for the dual values `dual` (clipped to the
  // signs the rows allow) and the objective `cost` (nullptr: 0 throughout),
  // each step's rounding taken off. Fills reducedBelow_ where asked to.
  double dualBound(const double *dual, const double *cost, bool keepReduced);
  int addRow(double lower, double upper);
  void addEntry(int column, int row, double value);

  static std::vector<Column> columnsOf(const Problem &problem, const Cuts &cuts);
  static std::vector<Column> kept(const LpRelaxation &from, const std::vector<char> &keep);
  LpRelaxation(const Problem &problem, std::vector<Column> columns, bool placeOne, bool stars);

  const Problem &problem_;
  bool placeOne_, stars_;
  std::vector<Column> columns_;
  std::unique_ptr<ClpSimplex> lp_;
  std::vector<std::vector<std::pair<int, int>>> nodeColumns_;
  std::vector<double> cost_, lower_, upper_;  // of each column
  // While the columns are made: each one's entries (row, coefficient +-1).
  std::vector<std::vector<std::pair<int, double>>> entries_;
  // Then the same, column by column.
  std::vector<int> columnStart_, rowIndex_;
  std::vector<double> element_;
  std::vector<double> rowLower_, rowUpper_;
  std::vector<double> reducedBelow_, clipped_;
  double bound_ = 0;
  std::uint64_t iterations_ = 0;
};

}  // namespace kestrel
