#include "lp_relaxation.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>

#include <coin/ClpSimplex.hpp>
#include <coin/CoinFinite.hpp>

namespace kestrel {
namespace {

// The orientations in which pattern edge (s, t) may lie on target edge
// (a, b): the target nodes its ends go to, as (s's, t's).
int orientations(bool directed, int s, int t, int a, int b, std::pair<int, int> out[2]) {
  if ((s == t) != (a == b)) return 0;
  out[0] = {a, b};
  if (directed || a == b) return 1;
  out[1] = {b, a};
  return 2;
}

}  // namespace

std::vector<LpRelaxation::Column> LpRelaxation::columnsOf(const Problem &p, const Cuts &cuts) {
  const CostModel &model = *p.model;
  std::vector<Column> columns;
  std::vector<char> onTarget(static_cast<std::size_t>(p.n1) * p.n2, 0);
  for (int i = 0; i < p.n1; ++i) {
    for (int j = 0; j < p.n2; ++j) {
      const double c = p.sub(i, j);
      if (!std::isfinite(c) || !cuts.allows(i, j)) continue;
      onTarget[static_cast<std::size_t>(i) * p.n2 + j] = 1;
      columns.push_back({i, j, -1, -1, c});
    }
    if (std::isfinite(p.nodeDel[i])) columns.push_back({i, -1, -1, -1, p.nodeDel[i]});
  }
  for (int k = 0; k < p.e1; ++k) {
    const int s = model.pattern.edgeSource[k], t = model.pattern.edgeTarget[k];
    for (int l = 0; l < p.e2; ++l) {
      const double c = p.edge(k, l);
      if (!std::isfinite(c)) continue;
      std::pair<int, int> ends[2];
      const int count = orientations(p.directed, s, t, model.target.edgeSource[l], model.target.edgeTarget[l], ends);
      for (int o = 0; o < count; ++o)
        if (onTarget[static_cast<std::size_t>(s) * p.n2 + ends[o].first] &&
            onTarget[static_cast<std::size_t>(t) * p.n2 + ends[o].second])
          columns.push_back({p.n1 + k, l, ends[o].first, ends[o].second, c});
    }
    if (std::isfinite(p.edgeDel[k])) columns.push_back({p.n1 + k, -1, -1, -1, p.edgeDel[k]});
  }
  return columns;
}

LpRelaxation::LpRelaxation(const Problem &p, const Cuts &cuts, bool placeOne, bool stars)
    : LpRelaxation(p, columnsOf(p, cuts), placeOne, stars) {}

LpRelaxation::LpRelaxation(const LpRelaxation &from, const std::vector<char> &keep)
    : LpRelaxation(from.problem_, kept(from, keep), from.placeOne_, from.stars_) {}

std::vector<LpRelaxation::Column> LpRelaxation::kept(const LpRelaxation &from, const std::vector<char> &keep) {
  const Problem &p = from.problem_;
  const CostModel &model = *p.model;
  std::vector<char> onTarget(static_cast<std::size_t>(p.n1) * p.n2, 0);
  std::vector<Column> columns;
  for (int v = 0; v < from.columnCount(); ++v) {
    const Column &c = from.columns_[v];
    if (!keep[v]) continue;
    if (c.element < p.n1) {
      if (c.on >= 0) onTarget[static_cast<std::size_t>(c.element) * p.n2 + c.on] = 1;
    } else if (c.on >= 0) {
      // An edge column only where both its ends' node columns are kept.
      const int k = c.element - p.n1;
      const int s = model.pattern.edgeSource[k], t = model.pattern.edgeTarget[k];
      if (!onTarget[static_cast<std::size_t>(s) * p.n2 + c.endS] ||
          !onTarget[static_cast<std::size_t>(t) * p.n2 + c.endT])
        continue;
    }
    columns.push_back(c);
  }
  return columns;
}

LpRelaxation::LpRelaxation(const Problem &p, std::vector<Column> columns, bool placeOne, bool stars)
    : problem_(p), placeOne_(placeOne), stars_(stars), columns_(std::move(columns)), nodeColumns_(p.n1) {
  const CostModel &model = *p.model;
  // Rows: pattern nodes, pattern edges, target nodes, target edges, then the
  // links between edge ends and nodes as they are needed.
  for (int i = 0; i < p.n1; ++i) addRow(1, 1);
  for (int k = 0; k < p.e1; ++k) addRow(1, 1);
  const int targetNodeRow = p.n1 + p.e1, targetEdgeRow = targetNodeRow + p.n2;
  for (int j = 0; j < p.n2; ++j) addRow(p.mustCoverNode[j] ? 1 : -HUGE_VAL, 1);
  for (int l = 0; l < p.e2; ++l) addRow(p.mustCoverEdge[l] ? 1 : -HUGE_VAL, 1);
  const int placeRow = placeOne ? addRow(1, HUGE_VAL) : -1;

  const int n = static_cast<int>(columns_.size());
  cost_.resize(n);
  lower_.assign(n, 0);
  upper_.assign(n, 1);
  entries_.assign(n, {});
  // x(i, j), by pattern node and target node (-1: no column).
  std::vector<int> nodeColumn(static_cast<std::size_t>(p.n1) * p.n2, -1);
  for (int v = 0; v < n; ++v) {
    const Column &c = columns_[v];
    cost_[v] = c.cost;
    if (c.element >= p.n1) continue;
    nodeColumns_[c.element].emplace_back(c.on, v);
    addEntry(v, c.element, 1);
    if (c.on < 0) continue;
    nodeColumn[static_cast<std::size_t>(c.element) * p.n2 + c.on] = v;
    addEntry(v, targetNodeRow + c.on, 1);
    if (placeRow >= 0) addEntry(v, placeRow, 1);
  }
  // y(k, l, o), and the link rows of each edge end on each target node
  // (made as edge columns need them: the columns of one pattern edge come
  // one after another).
  std::vector<int> linkRow(2 * static_cast<std::size_t>(p.n2), -1);
  int edgeOfRows = -1;
  // And, where asked for, the star rows: of the edges at pattern node i,
  // those lying on target edge l with i's end on target node a add up to at
  // most x(i, a) (at most one pattern edge lies on l, and only where i lies
  // on a). Only for nodes of two edges or more, where the link rows do not
  // imply them; by (i, l, which end of l a is).
  // (In a hash table: only the rows some column takes part in.)
  std::unordered_map<std::size_t, int> starRow;
  auto star = [&](int v, int i, int l, int a) {
    if (!stars || p.degree[i] < 2) return;
    const std::size_t key = (static_cast<std::size_t>(i) * p.e2 + l) * 2 + (a == model.target.edgeSource[l] ? 0 : 1);
    int &row = starRow.try_emplace(key, -1).first->second;
    if (row < 0) {
      row = addRow(-HUGE_VAL, 0);
      addEntry(nodeColumn[static_cast<std::size_t>(i) * p.n2 + a], row, -1);
    }
    addEntry(v, row, 1);
  };
  for (int v = 0; v < n; ++v) {
    const Column &c = columns_[v];
    if (c.element < p.n1) continue;
    const int k = c.element - p.n1;
    addEntry(v, p.n1 + k, 1);
    if (c.on < 0) continue;
    if (k != edgeOfRows) {
      std::fill(linkRow.begin(), linkRow.end(), -1);
      edgeOfRows = k;
    }
    const int s = model.pattern.edgeSource[k], t = model.pattern.edgeTarget[k];
    // The link row of end `end` (0: s, 1: t) on target node a.
    auto link = [&](int end, int a) {
      int &row = linkRow[static_cast<std::size_t>(end) * p.n2 + a];
      if (row < 0) {
        row = addRow(-HUGE_VAL, 0);
        addEntry(nodeColumn[static_cast<std::size_t>(end == 0 ? s : t) * p.n2 + a], row, -1);
      }
      return row;
    };
    addEntry(v, targetEdgeRow + c.on, 1);
    addEntry(v, link(0, c.endS), 1);
    if (s != t) addEntry(v, link(1, c.endT), 1);
    star(v, s, c.on, c.endS);
    if (s != t) star(v, t, c.on, c.endT);
  }

  // Column-major arrays for the solver.
  std::vector<CoinBigIndex> start(columnCount() + 1, 0);
  std::vector<int> index;
  std::vector<double> element;
  for (int v = 0; v < columnCount(); ++v) {
    for (const auto &[row, value] : entries_[v]) {
      index.push_back(row);
      element.push_back(value);
    }
    start[v + 1] = static_cast<CoinBigIndex>(index.size());
  }
  entries_.clear();
  entries_.shrink_to_fit();
  columnStart_.assign(start.begin(), start.end());
  rowIndex_ = index;
  element_ = element;
  auto finite = [](std::vector<double> v) {
    for (double &x : v) x = std::isinf(x) ? (x > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX) : x;
    return v;
  };
  const std::vector<double> rowLower = finite(rowLower_), rowUpper = finite(rowUpper_);
  lp_ = std::make_unique<ClpSimplex>();
  lp_->setLogLevel(0);
  lp_->loadProblem(columnCount(), rowCount(), start.data(), index.data(), element.data(), lower_.data(),
                   upper_.data(), cost_.data(), rowLower.data(), rowUpper.data());
  reducedBelow_.assign(columnCount(), -HUGE_VAL);
  clipped_.assign(rowCount(), 0);
}

LpRelaxation::~LpRelaxation() = default;

int LpRelaxation::addRow(double lower, double upper) {
  rowLower_.push_back(lower);
  rowUpper_.push_back(upper);
  return rowCount() - 1;
}

void LpRelaxation::addEntry(int column, int row, double value) { entries_[column].emplace_back(row, value); }

void LpRelaxation::setBounds(int column, double lower, double upper) {
  lower_[column] = lower;
  upper_[column] = upper;
  lp_->setColumnBounds(column, lower, upper);
}

std::vector<unsigned char> LpRelaxation::basis() const {
  const unsigned char *status = lp_->statusArray();
  if (!status) return {};
  return std::vector<unsigned char>(status, status + columnCount() + rowCount());
}

void LpRelaxation::restoreBasis(const std::vector<unsigned char> &basis) {
  if (basis.size() == static_cast<std::size_t>(columnCount() + rowCount())) lp_->copyinStatus(basis.data());
}

double LpRelaxation::value(int column) const { return lp_->primalColumnSolution()[column]; }

LpRelaxation::Outcome LpRelaxation::solve() {
  lp_->dual();
  iterations_ += static_cast<std::uint64_t>(std::max(0, lp_->numberIterations()));
  if (lp_->status() == 1) {
    // A ray y whose bound for the objective 0 lies above 0 proves that no
    // point exists. Which sign the solver gives it is not relied on.
    std::unique_ptr<double[]> ray(lp_->infeasibilityRay());
    if (!ray) return Outcome::Failed;
    if (dualBound(ray.get(), nullptr, false) > 0) return Outcome::Empty;
    for (int r = 0; r < rowCount(); ++r) ray[r] = -ray[r];
    if (dualBound(ray.get(), nullptr, false) > 0) return Outcome::Empty;
    return Outcome::Failed;
  }
  bound_ = dualBound(lp_->dualRowSolution(), cost_.data(), true);
  return std::isnan(bound_) || bound_ == HUGE_VAL ? Outcome::Failed : Outcome::Bounded;
}

// Rounding: a sum of n doubles formed one after another is off by at most
// (n - 1) eps times the sum of their magnitudes (eps the unit roundoff, half
// of DBL_EPSILON); the factor 1.01 covers the second-order terms, and eps is
// taken as DBL_EPSILON, twice what it is, for the roundings of the error
// terms themselves. The coefficients are +-1, so the products are exact.
double LpRelaxation::dualBound(const double *dual, const double *cost, bool keepReduced) {
  constexpr double eps = DBL_EPSILON;
  double sum = 0, magnitude = 0;
  std::size_t terms = 0;
  auto add = [&](double t) {
    if (t == 0) return;
    sum += t;
    magnitude += std::fabs(t);
    ++terms;
  };
  for (int r = 0; r < rowCount(); ++r) {
    double y = dual[r];
    if (!std::isfinite(y)) return std::nan("");
    // A row with no lower bound gives no lower bound on y * (its sum) for
    // y > 0, likewise with no upper bound for y < 0: such y count as 0.
    if ((y > 0 && rowLower_[r] == -HUGE_VAL) || (y < 0 && rowUpper_[r] == HUGE_VAL)) y = 0;
    clipped_[r] = y;
    add(y > 0 ? y * rowLower_[r] : y < 0 ? y * rowUpper_[r] : 0.0);
  }
  for (int v = 0; v < columnCount(); ++v) {
    double d = cost ? cost[v] : 0.0;
    double scale = std::fabs(d);
    const CoinBigIndex end = columnStart_[v + 1];
    for (CoinBigIndex q = columnStart_[v]; q < end; ++q) {
      const double y = clipped_[rowIndex_[q]];
      d -= element_[q] * y;
      scale += std::fabs(y);
    }
    const double n = static_cast<double>(end - columnStart_[v]) + 2;
    const double below = d - (1.01 * n * eps * (scale + std::fabs(d)) + 4 * DBL_MIN);
    if (keepReduced) reducedBelow_[v] = below;
    if (upper_[v] == 0) continue;  // fixed at 0 (both bounds)
    add(lower_[v] == 1 ? below : std::min(0.0, below));
  }
  const double error = 1.01 * (static_cast<double>(terms) + 1) * eps * magnitude + 2 * eps * std::fabs(sum);
  return sum - (error + 4 * DBL_MIN);
}

}  // namespace kestrel
